#pragma once

#include "kutils/critical_section.h"
#include "shaders/illuminator_krael.h"
#include "volume/light_cache.h"

#include <array>

/// The light cache of a render: besides the light at each cell it keeps that light's parts for the render elements.
///
/// A cell is lit without a lock, so two threads may both light it; the first to finish claims it and writes it, and
/// the others take what it wrote. Only when light-select results are kept does a thread hold the lock of the cell's z
/// slice while it writes. Reading a lit cell takes no lock.
class VolumeShaderKrael::CdrGridLightCacheKrael final : public VolumeShader::ICdrGridLightCache,
                                                        public KUtils::HeapObject {
public:
    void reset() override;

    /// The volume must be a `VolumeShaderKrael` with a renderer core, whose elements decide what is kept.
    bool allocateGridLightCache(VolumeShader& volume, const CDRUtils::Vec3i& size) override;

    /// The illuminator must be an `IlluminatorKrael`.
    KUtils::Color lookup(VolumeShader& volume, const KUtils::Vector& gridPoint, Illuminator& illuminator) override;

private:
    /// Starts as zeros that the system has yet to provide, so the parts that no ray reaches cost no time or memory.
    template <class T>
    using Grid = CDRUtils::CdrArray<T, long long, true>;

    /// All zero until it is lit. Red is written last, and is never zero or kClaimed then, whatever its light.
    struct Cell {
        uint32_t invertedRed;
        float green;
        float blue;
    };

    /// The elements that `computeLighting` fills and the shading core cannot derive from its result.
    static constexpr std::array kCachedElements{RenderElement::DirectLight, RenderElement::RawDirectLight,
                                                RenderElement::GI, RenderElement::RawGI};

    bool allocate(const KUtils::RenderElementList* list, bool elementsFromPaths);
    void freeAll();

    bool readCell(int64_t cell, KUtils::Color& light);
    bool lightCell(VolumeShader& volume, int64_t cell, Illuminator& illuminator);
    void blendElements(const CellWeights& weights, IlluminatorKrael& illuminator) const;

    CDRUtils::Vec3i size_{};
    Grid<Cell> light_;
    RenderElements keptElements_;
    std::array<Grid<KUtils::Color>, kCachedElements.size()> elements_; ///< Empty unless kept.
    Grid<LightSelectResults> lightSelects_;                            ///< Empty without light-select elements.
    CDRUtils::CdrArray<KUtils::CriticalSection> sliceLocks_; ///< One for each z slice, beside the light selects.
};
