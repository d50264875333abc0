#pragma once

#include "max/render_instance.h"

#include <memory>

class ParticleShaderKraelMax;

/// The render instance of a particle shader, whose particles it builds for each frame.
class PartShaderKraelInstanceMax final : public CindraKraelInstanceMax {
public:
    explicit PartShaderKraelInstanceMax(ParticleShaderKraelMax& shader);

    void renderBegin(TimeValue t, KUtils::KraelCore* renderer) override;
    void frameBegin(TimeValue t, KUtils::KraelCore* renderer) override;
    void renderEnd(KUtils::KraelCore* renderer) override;

    /// Particles are never shaded with a material.
    KUtils::Vector getTextureCoordinates(const KUtils::KraelContext&) const override { return {}; }

private:
    ParticleShaderKraelMax& owner_;
};

/// A particle shader as the renderer's host sees it.
class ParticleShaderKraelObjectMax final : public KUtils::KRenderObject {
public:
    explicit ParticleShaderKraelObjectMax(ParticleShaderKraelMax& shader) : shader_(shader) {}

    /// Null unless "geommode" is on. The particles lie in world space and form one primitive, so there is one instance
    /// at most: while it is out, a further request gets null rather than a second instance that would take the first
    /// one's place, leaving the renderer with an instance that nobody frees and the particles handed over twice.
    KUtils::KRenderInstance* createRenderInstance(INode* node, KUtils::KraelCore* core, int32_t renderId) override;
    void deleteRenderInstance(KUtils::KRenderInstance*) override { instance_.reset(); }

    // The base's, and the watch over memory, as for a simulator.
    void renderBegin(TimeValue t, KUtils::KraelCore* core) override;
    void renderEnd(KUtils::KraelCore* core) override;

    KUtils::KRenderInstance* renderInstance() const { return instance_.get(); }

private:
    ParticleShaderKraelMax& shader_;
    std::unique_ptr<PartShaderKraelInstanceMax> instance_;
};
