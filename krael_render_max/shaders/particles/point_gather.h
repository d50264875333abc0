#pragma once

#include "shaders/particles/light_caches.h"
#include "shaders/particles/particle_trees.h"

/// The radius of a ray's cone: a pixel's worth of the world around it.
struct Footprint {
    float atOrigin = 0.0f;
    float slope = 0.0f;

    float at(float t) const { return std::abs(atOrigin + slope * t); }
};

/// Gathers the next points along a ray: the nearest in its cone, and those less than one footprint's width behind it.
class PointTC final : public CDRUtils::CdrKDTree::TraverseControl {
public:
    struct Gathered {
        int count = 0;
        float nearest = KUtils::kLargeFloat; ///< Distances along the ray.
        float farthest = -KUtils::kLargeFloat;
        float transparency = 1.0f;
        float opacitySum = 0.0f;
        KUtils::Vector velocitySum{}; ///< Weighted by opacity.

        int litCount = 0; ///< Those that the light cache knows.
        KUtils::Color lightSum{};

        KUtils::Vector unlitPositionSum{};
        int nearestUnlit = -1; ///< To the ray; only found with a light cache.
        float nearestUnlitDistanceSqr = 1e22f;

        float middle() const { return 0.5f * (nearest + farthest); }
        KUtils::Vector meanUnlitPosition() const { return unlitPositionSum / float(std::max(count - litCount, 1)); }
    };

    /// `lights` is null when they are not to be looked up.
    PointTC(const RenderParticles& particles, const ParticleSettings& settings, const VolumeSegment& segment,
            const Footprint& footprint, const PointLightCache* lights, bool wantsVelocity);

    /// Searches the rest of the segment.
    const Gathered& gather(const PointTree& tree);

private:
    bool acceptInCone(int point, float t, float axisDistanceSquared) override;
    bool fitIntoWindow(float t);
    void addLight(int point, const KUtils::Vector& position);

    const RenderParticles& particles_;
    const PointLightCache* const lights_;
    const Footprint footprint_;
    const float alpha_;
    const float inverseDirectionLength_;
    const bool wantsVelocity_;
    CDRUtils::CdrKDTree::Ray ray_; ///< The one that the search uses: lowering its end prunes the search.
    Gathered gathered_;
};
