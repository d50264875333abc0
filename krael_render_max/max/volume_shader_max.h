#pragma once

#include "max/volume_shader_3dsmax.h"
#include "shaders/volume_shader_krael.h"

#include <memory>

class HostFireLight;
class VolumeShaderKraelInstanceMax;

/// The volume shader of one simulator node, or of one instance of it, for Krael inside 3ds Max.
class VolumeShaderKraelMax final : public VolumeShaderKrael, public IVolumeShader3dsMax {
public:
    /// The caller owns the shader, which is null when memory runs out.
    static VolumeShaderKraelMax* create(INode* node, SimulatorRenderData* renderData);

    ~VolumeShaderKraelMax() override;

    VolumeShaderKraelInstanceMax& renderInstance() { return *renderInstance_; }

    // ---- For the main plug-in and render preparation ----

    VolumeShader* getVolumeShader() override { return this; }
    VolumeShaderMaxData& getData() override { return data_; }
    KUtils::Box getWorldBBox() const override { return worldBox; }
    OptimizeResult optimizeVolumetrics(int threads) override { return VolumeShader::optimizeVolumetrics(threads); }
    bool calcMotionBlurGrid(int threads) override { return VolumeShader::calcMotionBlurGrid(threads); }
    using VolumeShader::setTransforms;
    void setTransforms(bool bothEnds, const Matrix3& start, const Matrix3& end) override;
    void showRenderStartWarnings(HostSimulator& simulator, bool quiet) override;
    void readNodeProperties(INode& node) override;
    void prepareThreadData(bool withRenderer) override;
    bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                                   TimeValue& end, bool& velocityElement) override;
    Matrix3 getSimulatorTM(INode* node, TimeValue t) override;

    // ---- Fire lights (lights/fire_light_setup.cpp) ----

    void createFireLightNodes(HostSimulator& simulator) override;
    bool setupFireLightCache(HostSimulator& simulator, TimeValue t) override;
    void clearFireLightObject() override { fireLightObject_ = nullptr; }
    LightKraelInstanceMax* createFireLightInstance() override;
    bool isFireLightObject(const KUtils::KraelContext& context, int32_t* ownShadow) const override;

    // ---- For the passes that run before a frame ----

    KUtils::ProgressCallback* beginProgress() override { return data_.progress.begin(); }
    void setProgressText(const char* text) override { data_.progress.setText(text); }
    bool updateProgress(int current, int total) override { return data_.progress.update(current, total); }
    void endProgress() override { data_.progress.end(); }

    // ---- For render threads, which only read the shader ----

    KUtils::AColor SampleTexture(TextureSlot slot, const KUtils::Vector& uvw,
                                 const KUtils::Vector& gridPoint) const override;
    bool hasTexture(TextureSlot slot) const override { return data_.texture(slot) != nullptr; }
    KUtils::Vector getVelocity(const KUtils::Vector& gridPoint) const override;
    void* getHostObject(HostObject which) const override;
    void shadeAsSurface(KUtils::KraelContext& context) override;
    void bindRenderInstance(KUtils::KraelContext* context) override;

private:
    VolumeShaderKraelMax(INode* node, SimulatorRenderData* renderData);

    VolumeShaderMaxData data_;
    std::unique_ptr<VolumeShaderKraelInstanceMax> renderInstance_;
    LightKraelInstanceMax* fireLightInstance_ = nullptr; ///< The main plug-in's, which frees it after the render.
    HostFireLight* fireLightObject_ = nullptr;           ///< Owned by its node.
};
