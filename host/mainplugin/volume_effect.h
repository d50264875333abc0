#pragma once

#include "host/mainplugin/parameters.h"
#include "krael/render_object.h"
#include "kutils/box.h"
#include "max/main_plugin/global_render_settings.h"
#include "max/main_plugin/host_volume_atmospheric.h"
#include "volume/box_tree/box_tree.h"

#include <memory>
#include <vector>

class HostSimulator;

namespace MainPlugin {

class Bridge;
class ParticleShader;

/// The scene's one atmospheric effect. It holds the settings for all volumes and renders those in atmospheric mode.
/// Each render is of one frame.
class VolumeEffect final : public GlobalRenderSettings, public HostVolumeAtmospheric {
public:
    explicit VolumeEffect(const Bridge& bridge);

    Parameters& parameters() { return parameters_; }

    bool Active(TimeValue) override { return active; }
    bool active = true; ///< Switched off, the effect draws nothing.

    void RenderBegin(TimeValue t) override;
    void Update(TimeValue t, Interval& validity) override;
    void Shade(ShadeContext& context, const Point3& p0, const Point3& p1, Color& color, Color& transparency) override;
    void RenderEnd(TimeValue t) override;

    VolumeShaderBoxTree& boxTree() override { return tree_; }

    bool mayIntersect(float time, const KUtils::Vector& start, const KUtils::Vector& direction,
                      float length) const override;
    const IParamBlock2* getRenderSettings() const override { return block_; }
    std::span<const ShaderEntry> getShaders() const override { return shaders_; }
    std::span<VolumeShader* const> getVolumes() const override { return volumes; }
    VolumeShaderBoxTree& getBoxTree() override { return tree_; }
    float getPower() const override { return inverseGamma; }

    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return block_; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return block_; }

private:
    class Tree final : public VolumeShaderBoxTree {
        void registerPrimitive(int index, VolumeShaderWrappingBox* primitive, void* registration, int id) override;
    };

    void SetReference(int, ReferenceTarget* target) override { block_ = static_cast<IParamBlock2*>(target); }
    void prepareNode(HostSimulator& simulator, INode& node, TimeValue t);
    void addParticles(ParticleShader& particles, TimeValue t);

    const Bridge& bridge_;
    IParamBlock2* block_ = nullptr;
    Parameters parameters_{*this};
    Tree tree_;
    std::vector<ShaderEntry> shaders_;
    /// What the shaders made to be lit under in this render, ours to free once it is over.
    std::vector<std::unique_ptr<KUtils::KRenderInstance>> fireLightInstances_;
    KUtils::Box bounds_ = KUtils::Box::empty(); ///< Of all volumes, over the whole shutter.
};

} // namespace MainPlugin
