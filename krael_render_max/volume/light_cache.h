#pragma once

#include "cdrutils/array.h"
#include "kutils/memory.h"
#include "volume/illuminator.h"

#include <cstdint>
#include <optional>

/// The light at each cell of a volume, computed when a lookup first needs it. All render threads share it.
class VolumeShader::ICdrGridLightCache {
public:
    virtual ~ICdrGridLightCache() = default;

    /// Forgets every cell's light. Not while rendering.
    virtual void reset() = 0;

    /// Makes room for a grid, with no cell lit. False when memory runs out.
    virtual bool allocateGridLightCache(VolumeShader& volume, const CDRUtils::Vec3i& size) = 0;

    /// The light at a point, blended from the cells around it. A cache that has not been sized for the volume's grid
    /// lights the point directly.
    virtual KUtils::Color lookup(VolumeShader& volume, const KUtils::Vector& gridPoint, Illuminator& illuminator) = 0;
};

/// The sample index with which a cell is lit. It depends on nothing else, so neither does the image.
uint32_t lightCacheCellSeed(int64_t cellIndex);

/// The weight with which the cells are lit, and by which their light is then divided: in [0.001, 1].
float lightCacheCellWeight(const VolumeShaderParams& params);

/// The light to be cached for a cell; nothing when it is too bright to be. `lightSelect` is left weighted.
std::optional<KUtils::Color> lightCacheCell(const VolumeShader& volume, int64_t index,
                                            VolumeShader::Illuminator& illuminator,
                                            LightSelectResults* lightSelect = nullptr);

/// `light` and, when the volume lights itself from its map, that light too.
KUtils::Color withSelfIllumination(const VolumeShader& volume, const KUtils::Vector& point, const KUtils::Color& light);

/// A light cache without locks and without render elements.
class VolumeShader::CdrGridLightCacheBasic final : public ICdrGridLightCache, public KUtils::HeapObject {
public:
    void reset() override;
    bool allocateGridLightCache(VolumeShader& volume, const CDRUtils::Vec3i& size) override;
    KUtils::Color lookup(VolumeShader& volume, const KUtils::Vector& gridPoint, Illuminator& illuminator) override;

private:
    CDRUtils::CdrArray<KUtils::Color, long long> cells_; ///< Red is -1 until a cell is lit.
};
