/*
 * Joins the particle shader to the 3ds Max plug-in: one object is handed out as volume shader, as
 * render data and as the common settings, while the state that belongs to 3ds Max sits in a single
 * member. The passes that build a frame report progress and start parallel work through that
 * member. Render threads come in later, through the queries at the end, and rely on the frame
 * being complete.
 */
#pragma once

#include "max/particles/particle_shader_3dsmax.h"
#include "shaders/particles/particle_shader_krael.h"

#include <memory>

/// The shader of one particle shader node, for Krael inside 3ds Max.
class ParticleShaderKraelMax : public ParticleShaderKrael, public IParticleShader3dsMax {
public:
    ParticleShaderKraelMax(INode* node, void* hostData, HostParticleShader& host);
    ~ParticleShaderKraelMax() override;

    // ---- For the main plug-in and the per-frame build ----

    VolumeShader* getVolumeShader() override { return this; }
    // The object itself under another base class, so the pointer is good only as long as the
    // shader is.
    ICindraFXParticleRendData* getParticleRendData() override { return this; }
    ParticleShaderMaxData& getData() override { return data_; }
    ParticleShaderCommon& getParticleShaderCommon() override { return *this; }

    // The qualified name is needed: a plain call would find this override again and recurse
    // without end.
    void releaseFrameData() override { ParticleShaderKrael::releaseFrameData(); }
    void printToRenderLog(const char* text) override;
    void readNodeProperties(INode& node) override;
    void getRenderFlags(bool* showProgress, bool* showWarnings) override;
    KUtils::KRenderInstance* createFireLightInstance() override;
    KUtils::KRenderObject* getRenderObject() override;
    void deleteRenderObject() final;
    void buildFrame(TimeValue t) override;
    void updateTransforms() override { updateFrameTransform(); }
    // The box depends on the motion blur in `params`, which must therefore be up to date before
    // the call.
    void computeBBox() override { computeMotionBBox(params.motionBlur); }
    bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                                   TimeValue& end, bool& velocityElement) override;
    void checkCameraType() override;

    // ---- For the passes that build a frame ----

    KUtils::ProgressCallback* beginProgress() override { return data_.progress.begin(); }
    void setProgressText(const char* text) override { data_.progress.setText(text); }
    bool updateProgress(int current, int total) override { return data_.progress.update(current, total); }
    void endProgress() override { data_.progress.end(); }

    void doParallelJob(CDRUtils::Job& collectJob) override { data_.collectSystem(collectJob, *this); }
    const char* getName() const override { return "ParticleShaderKraelMax"; }

    // ---- For render threads, which only read the shader ----

    KUtils::AColor SampleTexture(TextureSlot slot, const KUtils::Vector& uvw,
                                 const KUtils::Vector& mapPoint) const override;
    bool ignoresVolume(const VolumeShader* other) const override;
    void* getHostObject(HostObject which) const override;
    void bindRenderInstance(KUtils::KraelContext* context) override;

private:
    // getData() gives this out by reference, and the preparation writes the maps and the time
    // straight into it.
    ParticleShaderMaxData data_;
};
