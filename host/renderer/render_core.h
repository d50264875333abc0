#pragma once

#include "host/renderer/ray_context.h"

#include <optional>

namespace Krender {

/// The core that plug-ins see. There is only one, and it outlives each render, because shaders keep pointing to it.
class RenderCore final : public KUtils::KraelCore {
public:
    static RenderCore& instance();

    /// Between these two the core is the current renderer.
    void begin(FrameScene& scene);
    void end();
    bool isRendering() const { return scene_ != nullptr; }

    /// Offers the instancing interface with this transform, or with null withdraws it.
    void setCurrentCopy(const Matrix3* transform) { instancing_.transform = transform; }

    PluginInterface* getInterface(InterfaceID id) override;
    KUtils::GeometryRegistry& getGeometryRegistry() override { return *scene_; }
    KUtils::KraelContext* lendContext() override;
    void returnContext(KUtils::KraelContext& context) override { context.release(); }
    void initRenderInstance(KUtils::KRenderInstance& instance, INode* node) override;
    int32_t getRemappedLightSelectIndex(int32_t index) const override { return index; }

private:
    struct Instancing final : KUtils::InstancingInterface {
        InterfaceID getInterfaceID() const override { return kIDs[0]; }
        PluginBase* getOwner() override { return &instance(); }
        KUtils::Transform getInstanceTransform(float time) const override;

        const Matrix3* transform = nullptr;
    };

    FrameScene* scene_ = nullptr;
    KUtils::RenderSettings settings_;
    KUtils::FrameData frame_;
    Instancing instancing_;
    std::optional<RenderThread> controlThread_;
};

} // namespace Krender
