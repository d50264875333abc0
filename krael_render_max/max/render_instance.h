#pragma once

#include "krael/render_object.h"
#include "kutils/shade_data.h"

class VolumeShaderKrael;
class VolumeShaderKraelMax;

/// Hands a shader's primitive to the renderer and keeps its per-thread ray tables. It belongs to that shader.
class CindraKraelInstanceMax : public KUtils::KRenderInstance, public KUtils::ShadeDataBase {
public:
    explicit CindraKraelInstanceMax(VolumeShaderKrael& shader) : shader_(shader) {}

    Interval meshValidity() const override { return kForever; }
    void renderBegin(TimeValue t, KUtils::KraelCore* renderer) override;
    void frameBegin(TimeValue t, KUtils::KraelCore* renderer) override;
    void registerPrimitive(KUtils::KraelCore* renderer) override;
    void frameEnd(KUtils::KraelCore* renderer) override;
    void renderEnd(KUtils::KraelCore* renderer) override;

    // A hit has no surface parametrisation, so its texture space is the identity.
    std::array<KUtils::Vector, 2> getTextureDerivatives(const KUtils::KraelContext&) const override { return {}; }
    Frame getTextureFrame(const KUtils::KraelContext& context) const override;
    KUtils::Vector getTextureNormal(const KUtils::KraelContext&) const override { return {0.0f, 0.0f, 1.0f}; }
    void getShadingFrame(const KUtils::KraelContext& context, Frame& frame) const override;

    int getRenderID(const KUtils::KraelContext&) const override { return renderId; }
    int getMaterialID(const KUtils::KraelContext&) const override { return 0; }

private:
    VolumeShaderKrael& shader_;
    bool registered_ = false;
};

/// The render instance of a volume shader, which it prepares for each frame.
class VolumeShaderKraelInstanceMax final : public CindraKraelInstanceMax {
public:
    explicit VolumeShaderKraelInstanceMax(VolumeShaderKraelMax& shader);

    void frameBegin(TimeValue t, KUtils::KraelCore* renderer) override;
    void registerPrimitive(KUtils::KraelCore* renderer) override;

    /// The grid's texture coordinates at the hit, moved against the normal by the "bias".
    KUtils::Vector getTextureCoordinates(const KUtils::KraelContext& context) const override;

private:
    /// False when the render has been aborted for lack of memory.
    bool prepareShader(TimeValue t);
    void findMedium(KUtils::KraelCore& renderer);

    VolumeShaderKraelMax& owner_;
};
