/*
 * Caches the light at grid cells, filled in as rays ask for it, and blends it between the corners
 * around a point. A cell's inverted red doubles as its state: 0 while unlit, a reserved value
 * while one thread writes, and the light itself afterwards. Lookups read it without locking, and a
 * cell that is not ready is lit on the spot and published by storing the red last. Render elements
 * and light selects lie in parallel grids under the same publication. Allocation must precede
 * lookups, which otherwise compute the light directly.
 */
#include "shaders/grid_light_cache.h"

#include "cdrutils/log.h"
#include "shaders/element_types.h"
#include "volume/scoped_restore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

using KUtils::Color;
using KUtils::kBlack;

namespace {

/// The inverted red of a cell whose light is being written: the inverse of a NaN that is never stored.
constexpr uint32_t kClaimed = ~std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());

/// A NaN can reach the red through the self-illumination map, with any bits. Stored as this one, it can be taken
/// neither for an unlit cell (0) nor for a claimed one, which would keep every later reader waiting.
constexpr uint32_t kStoredNaN = ~std::bit_cast<uint32_t>(-std::numeric_limits<float>::quiet_NaN());

// Inverting keeps black apart from unlit: a red of 0.0 is stored as 0xFFFFFFFF, and 1.0, which is
// 0x3F800000, as 0xC07FFFFF. Only a NaN with all bits set would invert to 0, and NaNs are replaced
// here.
uint32_t invertRed(float red)
{
    return std::isnan(red) ? kStoredNaN : ~std::bit_cast<uint32_t>(red);
}

/// Waits for the thread that claimed a cell to finish writing it: a few stores, but it may have been preempted.
void awaitPublished(const uint32_t& invertedRed)
{
    // The acquire pairs with the release store at the end of lightCell. After 64 loads that still
    // find the claim, each further one yields the processor first.
    for (int spins = 0; std::atomic_ref(invertedRed).load(std::memory_order_acquire) == kClaimed;)
        if (++spins > 64)
            SwitchToThread();
}

bool hasLightSelect(const KUtils::RenderElementList* list)
{
    return list && std::ranges::any_of(list->elements(), [](const KUtils::RenderElement& element) {
               const std::string_view name = element.name;
               return element.type == KUtils::RenderElementType::LightSelect || name == "KraelLightSelect" ||
                      name == "lightselect";
           });
}

// The elements that lightCell divides by the cell weight before it stores them; the others are
// stored as they are.
constexpr bool isWeighted(RenderElement element)
{
    return element == RenderElement::DirectLight || element == RenderElement::GI;
}

} // namespace

bool VolumeShaderKrael::CdrGridLightCacheKrael::allocateGridLightCache(VolumeShader& volume,
                                                                       const CDRUtils::Vec3i& size)
{
    // Frees the old grids before asking for new ones, so the two sets never need memory together.
    // After a false return the cache is empty, and lookup computes light directly.
    freeAll();
    const auto* shader = dynamic_cast<const VolumeShaderKrael*>(&volume);
    if (!shader || !shader->core)
        return false;

    size_ = size;
    KUtils::KraelCore& core = *shader->core;
    if (allocate(core.find<KUtils::RenderElementList>(), core.settings && core.settings->elementsFromPaths))
        return true;

    // A failed allocation may have got some of its grids, so these are given back.
    freeAll();
    CDRUtils::logMessage("CdrGridLightCacheKrael::allocateGridLightCache: Not enough memory for the Volume Light "
                         "Cache! Requested %.0f\n",
                         double(size.x) * size.y * size.z);
    return false;
}

bool VolumeShaderKrael::CdrGridLightCacheKrael::allocate(const KUtils::RenderElementList* list, bool elementsFromPaths)
{
    const int64_t cells = checkedVoxelCount(size_);
    if (cells < 0 || !light_.setExactSize(cells))
        return false;

    const RenderElements shown = elementsShownBy(list);
    for (size_t i = 0; i < kCachedElements.size(); ++i) {
        if (!shown.has(kCachedElements[i]))
            continue;
        if (!elements_[i].setExactSize(cells))
            return false;
        // Marked only once its grid exists, since lightCell and blendElements index the grid on
        // the strength of this mark.
        keptElements_.set(kCachedElements[i]);
    }

    const bool keepsLightSelects =
        hasLightSelect(list) || (elementsFromPaths && shown.hasAny({RenderElement::GI, RenderElement::Lighting}));
    // One lock serves a whole z slice, which needs far fewer locks than one for each cell.
    return !keepsLightSelects || (lightSelects_.setExactSize(cells) && sliceLocks_.setExactSize(size_.z));
}

void VolumeShaderKrael::CdrGridLightCacheKrael::freeAll()
{
    size_ = {};
    keptElements_ = {};
    light_.clear();
    for (Grid<Color>& element : elements_)
        element.clear();
    lightSelects_.clear();
    sliceLocks_.clear();
}

// Makes every cell unlit again but keeps the memory. The writes are plain ones, so no lookup may
// run meanwhile.
void VolumeShaderKrael::CdrGridLightCacheKrael::reset()
{
    std::ranges::fill(light_, Cell{});
    for (Grid<Color>& element : elements_)
        std::ranges::fill(element, kBlack);
    for (LightSelectResults& lightSelect : lightSelects_)
        lightSelect.clear();
}

inline bool VolumeShaderKrael::CdrGridLightCacheKrael::readCell(int64_t cell, Color& light)
{
    Cell& stored = light_[cell];
    // Acquiring the red first makes the green, the blue and the cell's entries in the other grids
    // visible, as they were written before it.
    const uint32_t invertedRed = std::atomic_ref(stored.invertedRed).load(std::memory_order_acquire);
    if (invertedRed == 0 || invertedRed == kClaimed)
        return false;
    light = {std::bit_cast<float>(~invertedRed), stored.green, stored.blue};
    return true;
}

Color VolumeShaderKrael::CdrGridLightCacheKrael::lookup(VolumeShader& volume, const KUtils::Vector& gridPoint,
                                                        Illuminator& illuminator)
{
    if (light_.empty() || size_ != volume.gridSize)
        return withSelfIllumination(volume, gridPoint, illuminator.computeLighting(gridPoint, KUtils::kWhite));

    const CellWeights weights = volume.getCellWeights(gridPoint);
    Color light = kBlack;
    bool usable = true;
    weights.forEachCorner([&](int64_t cell, float weight) {
        Color atCell = kBlack;
        // After one corner fails, the short circuit lights no further cells, and the sum is
        // discarded below.
        if (!readCell(cell, atCell)) [[unlikely]]
            usable = usable && lightCell(volume, cell, illuminator) && readCell(cell, atCell);
        light += atCell * weight;
    });
    if (!usable)
        return illuminator.computeLighting(gridPoint, KUtils::kWhite);

    // The cast relies on callers passing an IlluminatorKrael whenever elements or light selects
    // are kept.
    if (!keptElements_.isEmpty() || !lightSelects_.empty())
        blendElements(weights, static_cast<IlluminatorKrael&>(illuminator));
    return light;
}

/// False when the cell is too bright to be kept.
[[gnu::noinline]] bool VolumeShaderKrael::CdrGridLightCacheKrael::lightCell(VolumeShader& volume, int64_t cell,
                                                                            Illuminator& illuminator)
{
    const ScopedRestore mask(illuminator.renderElementMask, keptElements_); // Whether or not this ray wants them.
    LightSelectResults lightSelect;
    // Computed before the claim, so several threads may light the same cell at once. That costs
    // duplicate work, but nobody waits through a long calculation.
    const std::optional<Color> fresh = lightCacheCell(volume, cell, illuminator, &lightSelect);
    if (!fresh)
        return false;

    const float scale = 1.0f / lightCacheCellWeight(volume.params);
    std::optional<KUtils::ScopedCriticalSection> lock;
    // Taken before the claim, so that a thread never holds a claimed cell while it waits for a
    // lock. It is held until the return.
    if (!lightSelects_.empty())
        lock.emplace(sliceLocks_[cellAt(size_, cell).z]);
    Cell& stored = light_[cell];
    uint32_t unlit = 0;
    // Only the thread that turns 0 into the claim goes on to write; the others drop their own
    // result and use the published one.
    if (!std::atomic_ref(stored.invertedRed).compare_exchange_strong(unlit, kClaimed, std::memory_order_relaxed)) {
        awaitPublished(stored.invertedRed); // Another thread lit it first.
        return true;
    }

    for (size_t i = 0; i < kCachedElements.size(); ++i) {
        const RenderElement element = kCachedElements[i];
        if (keptElements_.has(element))
            elements_[i][cell] = illuminator.renderChannels[element] * (isWeighted(element) ? scale : 1.0f);
    }
    if (!lightSelects_.empty()) {
        lightSelect.scale(scale);
        lightSelects_[cell] = lightSelect;
    }
    stored.green = fresh->g;
    stored.blue = fresh->b;
    // Has to be the last store: the release publishes everything written above to whichever thread
    // acquires this red. Storing it earlier would let readers see unfinished values.
    std::atomic_ref(stored.invertedRed).store(invertRed(fresh->r), std::memory_order_release);
    return true;
}

void VolumeShaderKrael::CdrGridLightCacheKrael::blendElements(const CellWeights& weights,
                                                              IlluminatorKrael& illuminator) const
{
    for (size_t i = 0; i < kCachedElements.size(); ++i) {
        Color sum = kBlack;
        if (keptElements_.has(kCachedElements[i]) && illuminator.wants(kCachedElements[i]))
            weights.forEachCorner([&](int64_t cell, float weight) { sum += elements_[i][cell] * weight; });
        // Written even when the sum is black, because lighting a cell on the way may have left
        // that cell's own values in these channels.
        illuminator.renderChannels[kCachedElements[i]] = sum;
    }

    if (!lightSelects_.empty()) {
        LightSelectResults& blended = illuminator.beginCachedLightSelect();
        weights.forEachCorner([&](int64_t cell, float weight) { blended.add(lightSelects_[cell], Color(weight)); });
    }
}
