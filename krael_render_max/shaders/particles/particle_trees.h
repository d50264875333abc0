#pragma once

#include "cdrutils/kd_tree.h"
#include "shaders/particles/particle_arrays.h"
#include "shaders/particles/particle_settings.h"

class VolumeShader;

/// A limit for `findNearest` that never binds.
inline constexpr float kEndlessSearch = 1e17f;

/// A tree over a shader's render particles. Its build reports to the shader's progress.
class RenderParticleTree : public CDRUtils::CdrKDTree {
public:
    RenderParticleTree(const RenderParticles& particles, const ParticleSettings& settings, VolumeShader& volume)
        : particles_(particles), settings_(settings), volume_(volume)
    {}

    bool reportProgress(int progress) override;

protected:
    const RenderParticles& particles_;
    const ParticleSettings& settings_;
    VolumeShader& volume_;
};

class PointTree final : public RenderParticleTree {
public:
    using RenderParticleTree::RenderParticleTree;

    KUtils::Box getBBox(int point) const override;
    KUtils::Vector getCenter(int point) const override;
    float dist2(int point, const KUtils::Vector& position) const override;

    struct Spacing {
        float mean = 1.0f;
        int coincident = 0; ///< Probes whose neighbour lies on top of them.
    };

    /// The distance from a point to its nearest neighbour, from a fixed number of probes.
    Spacing estimateSpacing() const;
};

/// Ray times run from 0 at shutter open to 1 at shutter close.
class SphereTree final : public RenderParticleTree {
public:
    using RenderParticleTree::RenderParticleTree;

    KUtils::Box getBBox(int sphere) const override;
    KUtils::Transform getStretch(int sphere) const override;
    HitKind intersect(int sphere, Ray& ray, float time) const override;

    /// Where a sphere's centre is for a ray of that time.
    KUtils::Vector getParticlePosition(int sphere, float time) const;

    /// The sphere in whose cell `point` lies, or `kNoItem`.
    int findContainingSphere(const KUtils::Vector& point, float time) const;

    /// A surface between two spheres; `kNoItem` stands for the air.
    struct Hit {
        int cur = kNoItem;  ///< On the ray's side.
        int next = kNoItem; ///< On the far side.
        float distance = 0.0f;
        KUtils::Vector point{};
        KUtils::Vector normal{}; ///< Of unit length. On a sphere it points outwards, on a wall out of `cur`.
    };

    /// Finds the next surface that the mode shows. The ray is in sphere `cur`, and came there from `previous`.
    bool traceSphereTree(Ray ray, float time, int cur, int previous, Hit& hit) const;

private:
    bool isInsideAnother(const KUtils::Vector& point, int sphere, float time) const;
    bool findNearerWall(const Ray& ray, float time, int previous, Hit& hit) const;
};
