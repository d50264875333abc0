#pragma once

#include "kutils/critical_section.h"
#include "shaders/illuminator_krael.h"
#include "volume/light_cache.h"

#include <array>

/// The light cache of a render: besides the light at each cell it keeps that light's parts for the render elements.
///
/// A cell is lit without a lock, so two threads may both light it; the first to finish writes it, under the lock of
/// its z slice. Reading a lit cell takes no lock.
class VolumeShaderKrael::CdrGridLightCacheKrael final : public VolumeShader::ICdrGridLightCache {
public:
    void reset() override;

    /// The volume must be a `VolumeShaderKrael` with a renderer core, whose elements decide what is kept.
    bool allocateGridLightCache(VolumeShader& volume, const CDRUtils::Vec3i& size) override;

    /// The illuminator must be an `IlluminatorKrael`.
    KUtils::Color lookup(VolumeShader& volume, const KUtils::Vector& gridPoint, Illuminator& illuminator) override;

private:
    template <class T>
    using Grid = CDRUtils::CdrArray<T, long long>;

    /// The elements that `computeLighting` fills and the shading core cannot derive from its result.
    static constexpr std::array kCachedElements{RenderElement::DirectLight, RenderElement::RawDirectLight,
                                                RenderElement::GI, RenderElement::RawGI};

    bool allocate(const KUtils::RenderElementList* list, bool elementsFromPaths);
    void freeAll();

    bool isLit(int64_t cell);
    bool lightCell(VolumeShader& volume, int64_t cell, Illuminator& illuminator);
    void blendElements(const CellWeights& weights, IlluminatorKrael& illuminator) const;

    CDRUtils::Vec3i size_{};
    Grid<KUtils::Color> light_; ///< Red is -1 until a cell is lit, and is written last.
    RenderElements keptElements_;
    std::array<Grid<KUtils::Color>, kCachedElements.size()> elements_; ///< Empty unless kept.
    Grid<LightSelectResults> lightSelects_;                            ///< Empty without light-select elements.
    CDRUtils::CdrArray<KUtils::CriticalSection> sliceLocks_;
};
