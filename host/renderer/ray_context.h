#pragma once

#include "host/renderer/frame_scene.h"
#include "krael/shade_context.h"

#include <memory>
#include <optional>
#include <vector>

namespace Krender {

class RenderThread;

/// Null when there is no owner, or it has no such interface.
template <class Interface>
Interface* findInterface(PluginBase* owner)
{
    return owner ? static_cast<Interface*>(owner->getInterface(Interface::kID)) : nullptr;
}

/// The renderer's context. Each is recycled by its thread.
class RayContext final : public KUtils::KraelContext {
public:
    explicit RayContext(RenderThread& thread);

    KraelContext& spawn(const KUtils::Color& weight, KUtils::RayFlags flags) override;
    KraelContext& duplicate() override;
    void release() override;

    KUtils::Color trace() override;
    bool findHit(KUtils::SurfaceInfo& surface) override;

    void evaluateLights(KUtils::BSDFSampler& bsdf) override;
    KUtils::Color getIrradiance() override;
    void shadeWithMaterial(KUtils::KRenderInstance& instance) override;

    /// Does nothing unless elements are wanted of this hit.
    void setElement(KUtils::RenderElementType type, const KUtils::Color& value);

    const FrameScene& scene() const { return scene_; }
    const RenderJob& job() const { return scene_.job; }

    float clearance = 0.0f;               ///< How far the hit point lies in front of its surface.
    std::span<KUtils::Color> elementSums; ///< Where a camera ray adds up its elements.

private:
    friend class RenderThread;
    class Compositor;

    /// The next hit of one primitive.
    struct Candidate {
        KUtils::GenericPrimitive* primitive;
        KUtils::Ray query;
        int kind;
    };

    struct MeshHit : TriangleTree::Hit {
        const SceneMesh* mesh = nullptr;
    };

    RayContext& newChild();

    MeshHit findMesh(KUtils::RaySpan span) const;
    void findCandidates(float end);
    bool advance(Candidate& candidate, float start, float end);

    void compositeMeshShadows(Compositor& layers);
    void compositePrimitives(Compositor& layers, float end);
    void writeSurfaceElements();

    void addLight(const KUtils::Color& light, uint64_t lightSelects);
    KUtils::Color sampleLight(const FrameScene::OwnLight& light, KUtils::BRDFSampler& brdf);
    KUtils::Color sampleLight(KUtils::LightInterface& light, KUtils::BRDFSampler& brdf);
    std::optional<KUtils::Color> traceByBSDF();
    KUtils::Color scatter(KUtils::BRDFSampler& brdf, const KUtils::Vector& direction, KUtils::Color shadowed,
                          KUtils::Color unshadowed);

    RenderThread& thread_;
    const FrameScene& scene_;
    std::vector<Candidate> candidates_;
    RayContext* nextFree_ = nullptr;
};

/// The contexts and other storage of one thread.
class RenderThread {
public:
    RenderThread(KUtils::KraelCore& core, const FrameScene& scene, int index);

    /// A context without a parent, for the caller to aim and release.
    RayContext& newContext();

private:
    friend class RayContext;

    uint32_t newRayId() { return ++lastRayId_ != 0 ? lastRayId_ : ++lastRayId_; }

    KUtils::KraelCore& core_;
    const FrameScene& scene_;
    KUtils::ThreadData data_;
    ChannelPool channels_;
    std::vector<std::unique_ptr<RayContext>> contexts_;
    RayContext* free_ = nullptr;
    uint32_t lastRayId_ = 0;
};

/// A context's hit as texture maps and atmospheric effects see it.
class HitShadeContext final : public KUtils::KraelShadeContext {
public:
    explicit HitShadeContext(RayContext& context);

    TimeValue CurTime() override { return time_; }
    LightDesc* Light(int index) override { return lights_[index].descriptor; }
    Point3 P() override;
    Point3 PObj() override;
    Point3 UVW(int channel) override;
    Point3 Normal() override;
    Point3 V() override;

private:
    TimeValue time_;
    std::span<const FrameScene::PluginLight> lights_;
};

} // namespace Krender
