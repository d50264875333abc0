#include "volume/channel_samplers.h"

#include "cache/interior_cube.h"
#include "cache/trilinear.h"
#include "volume/spline_stencil.h"

#include <bit>
#include <cmath>
#include <utility>

using CDRUtils::Vec3i;
using KUtils::Color;
using KUtils::Vector;

namespace {

using Channel = GridChannelProxy<float>;
using Storage = GridChannelStorage<float>;

/// Those of the chosen slots that hold a channel.
class BoundSlots {
public:
    BoundSlots(const Channel* slots, int count, uint32_t mask) : slots_(slots), mask_(mask & ((1u << count) - 1))
    {
        while (mask_ != 0 && !slots_[std::countr_zero(mask_)].valid)
            mask_ &= mask_ - 1;
    }

    bool empty() const { return mask_ == 0; }
    /// Whether there is exactly one, first().
    bool single() const { return (mask_ & (mask_ - 1)) == 0; }
    int first() const { return std::countr_zero(mask_); }
    const Vec3i& resolution() const { return slots_[std::countr_zero(mask_)].storage->resolution; }
    const Storage* storage(int slot) const { return slots_[slot].storage; }

    /// Calls `visit(slot, storage)` for each, until one call returns false.
    template <typename Visit>
    [[gnu::always_inline]] bool all(Visit&& visit) const
    {
        for (uint32_t rest = mask_; rest != 0; rest &= rest - 1) {
            const int slot = std::countr_zero(rest);
            if (slots_[slot].valid && !visit(slot, *slots_[slot].storage))
                return false;
        }
        return true;
    }

    /// Sets `out[slot]` to `sample(storage)` for each.
    template <typename Sample>
    [[gnu::always_inline]] void sampleInto(float* out, Sample&& sample) const
    {
        all([&](int slot, const Storage& storage) {
            out[slot] = sample(storage);
            return true;
        });
    }

private:
    const Channel* slots_;
    uint32_t mask_;
};

bool hasCells(const Vec3i& size)
{
    return size.x > 0 && size.y > 0 && size.z > 0;
}

/// Brings a coordinate into [0, size). One that is not finite gives 0.
float wrapCoordinate(float coordinate, int size)
{
    const float period = float(size);
    if (coordinate >= 0.0f && coordinate < period)
        return coordinate;
    const float remainder = std::fmod(coordinate, period);
    const float wrapped = remainder < 0.0f ? remainder + period : remainder; // May round up to the period.
    return wrapped < period ? wrapped : 0.0f;
}

// ---- Nearest ----

int nearestCell(float coordinate, int size)
{
    return std::min(int(KUtils::clampSafe(coordinate + 0.5f, 0.0f, float(size))), size - 1);
}

void sampleChannelsNearest(const Channel* slots, const Vector& p, float* out, int count, uint32_t mask,
                           uint32_t weightedMask, int /*weightSlot*/)
{
    const BoundSlots bound(slots, count, mask | weightedMask);
    if (bound.empty() || !hasCells(bound.resolution()))
        return;
    const Vec3i& n = bound.resolution();
    const int64_t index = cellIndex(n, {nearestCell(p.x, n.x), nearestCell(p.y, n.y), nearestCell(p.z, n.z)});
    bound.sampleInto(out, [index](const Storage& storage) { return storage.read(index); });
}

// ---- Trilinear ----

AxisSpan linearSpan(float coordinate, int size, bool periodic)
{
    if (!periodic)
        return AxisSpan::clamped(coordinate, size);
    const float wrapped = wrapCoordinate(coordinate, size);
    const int lower = int(wrapped);
    return {lower, lower + 1 < size ? lower + 1 : 0, wrapped - float(lower)};
}

/// Averages with each corner counted by how much of the `weight` channel it holds.
void sampleWeighted(TrilinearStencil stencil, const Storage& weight, const Channel* slots, float* out, int count,
                    uint32_t mask)
{
    float total = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        stencil.weights[corner] *= weight.read(stencil.indices[corner]);
        total += stencil.weights[corner];
    }

    constexpr float kLeastWeight = 1e-6f;
    if (total > kLeastWeight) {
        const float scale = 1.0f / total;
        BoundSlots(slots, count, mask).sampleInto(out, [&](const Storage& s) { return stencil.sum(s) * scale; });
        return;
    }
    for (int slot = 0; slot < count; ++slot) {
        if (mask >> slot & 1)
            out[slot] = 0.0f;
    }
}

template <WrapMask Wrap>
[[gnu::noinline]] void sampleTrilinearAnywhere(const Channel* slots, const Vector& p, float* out, int count,
                                               uint32_t mask, uint32_t weightedMask, int weightSlot)
{
    const bool weighted = weightedMask != 0 && weightSlot >= 0 && weightSlot < count && slots[weightSlot].valid;
    const BoundSlots plain(slots, count, weighted ? mask : mask | weightedMask);
    if (plain.empty() && !weighted)
        return;
    const Vec3i& n = weighted ? slots[weightSlot].storage->resolution : plain.resolution();
    if (!hasCells(n))
        return;

    const TrilinearStencil stencil(n, linearSpan(p.x, n.x, Wrap & WrapX), linearSpan(p.y, n.y, Wrap & WrapY),
                                   linearSpan(p.z, n.z, Wrap & WrapZ));
    plain.sampleInto(out, [&](const Storage& storage) { return stencil.sum(storage); });
    if (weighted)
        sampleWeighted(stencil, *slots[weightSlot].storage, slots, out, count, weightedMask);
}

/// Several grids at a point inside the grid (`InteriorBounds::toVector`), of which one at least is held.
[[gnu::noinline]] void sampleMixedInterior(BoundSlots bound, __m128 point, float* out)
{
    // A dense grid among them is summed apart, which keeps its own copy of the weights out of this frame.
    const auto sumDense = [] [[gnu::noinline]] (const Storage& storage, __m128 point) {
        return InteriorCube(InteriorBounds(storage.resolution), point).sum(storage.data.begin());
    };
    const HeldCube held(point); // Once for all the held grids of the sample.
    bound.sampleInto(
        out, [&](const Storage& storage) { return storage.isVDB ? held.sum(storage) : sumDense(storage, point); });
}

/// One held grid alone, the usual case of a held grid, inside the grid. Apart from the dense grids' path, with
/// every argument in a register, so that the call is a jump and nothing but the slot is kept across the reader's call.
[[gnu::noinline]] void sampleHeldInterior(const Storage& storage, __m128 point, float* out)
{
    *out = HeldCube(point).sum(storage);
}

/// False when the point is near a border, and nothing is written then.
[[gnu::always_inline]] inline bool sampleInterior(const BoundSlots& bound, const Vector& p, float* out)
{
    if (bound.empty())
        return false;
    const InteriorBounds bounds(bound.resolution());
    const __m128 point = InteriorBounds::toVector(p);
    if (!bounds.contains(point))
        return false;
    if (bound.single()) { // The usual case, without the loops over slots.
        const int slot = bound.first();
        const Storage& storage = *bound.storage(slot);
        if (storage.isVDB)
            sampleHeldInterior(storage, point, out + slot);
        else
            out[slot] = InteriorCube(bounds, point).sum(storage.data.begin());
        return true;
    }
    if (!bound.all([](int, const Storage& storage) { return !storage.isVDB; })) {
        sampleMixedInterior(bound, point, out);
        return true;
    }
    const InteriorCube cube(bounds, point);
    bound.sampleInto(out, [&](const Storage& storage) { return cube.sum(storage.data.begin()); });
    return true;
}

template <WrapMask Wrap>
void sampleChannelsTrilinear(const Channel* slots, const Vector& p, float* out, int count, uint32_t mask,
                             uint32_t weightedMask, int weightSlot)
{
    if (Wrap != NoWrap || weightedMask != 0 || !sampleInterior(BoundSlots(slots, count, mask), p, out))
        sampleTrilinearAnywhere<Wrap>(slots, p, out, count, mask, weightedMask, weightSlot);
}

// ---- Quadratic B-spline ----

bool splineFitsInside(const Vec3i& n, const Vector& p)
{
    return SplineTaps::fitInside(p.x, n.x) && SplineTaps::fitInside(p.y, n.y) && SplineTaps::fitInside(p.z, n.z);
}

SplineStencil interiorSpline(const Vector& p)
{
    return {SplineTaps::around(p.x), SplineTaps::around(p.y), SplineTaps::around(p.z)};
}

SplineStencil borderSpline(const Vec3i& n, const Vector& p, WrapMask wrap)
{
    const auto taps = [](float coordinate, int size, bool periodic) {
        return periodic ? SplineTaps::periodic(wrapCoordinate(coordinate, size), size)
                        : SplineTaps::clamped(coordinate, size);
    };
    return {taps(p.x, n.x, wrap & WrapX), taps(p.y, n.y, wrap & WrapY), taps(p.z, n.z, wrap & WrapZ)};
}

[[gnu::noinline]] void sampleSplineAnywhere(BoundSlots bound, const Vector& p, float* out, WrapMask wrap)
{
    if (!hasCells(bound.resolution()))
        return;
    const SplineStencil stencil = borderSpline(bound.resolution(), p, wrap);
    bound.sampleInto(out, [&](const Storage& storage) { return stencil.sum(storage); });
}

/// Apart from the dense grids' loop, which the stencil's 27 weights for the held grids would crowd out of registers.
[[gnu::noinline]] void sampleSplineHeldInterior(const BoundSlots& bound, const SplineStencil& stencil, float* out)
{
    const HeldSplineCube held(stencil); // Once for all the held grids of the sample.
    bound.sampleInto(
        out, [&](const Storage& storage) { return storage.isVDB ? held.sum(storage) : stencil.sumDense(storage); });
}

template <WrapMask Wrap>
[[gnu::flatten]] void sampleChannelsSpline(const Channel* slots, const Vector& p, float* out, int count, uint32_t mask,
                                           uint32_t weightedMask, int /*weightSlot*/)
{
    const BoundSlots bound(slots, count, mask | weightedMask);
    if (bound.empty())
        return;
    if (Wrap != NoWrap || !splineFitsInside(bound.resolution(), p))
        return sampleSplineAnywhere(bound, p, out, Wrap);

    const SplineStencil stencil = interiorSpline(p);
    if (bound.all([](int, const Storage& storage) { return !storage.isVDB; }))
        bound.sampleInto(out, [&](const Storage& storage) { return stencil.sumDense(storage); });
    else
        sampleSplineHeldInterior(bound, stencil, out);
}

template <uint32_t... Wrap>
constexpr std::array<ChannelSampler, 24> makeSamplerTable(std::integer_sequence<uint32_t, Wrap...>)
{
    return {((void)Wrap, sampleChannelsNearest)..., sampleChannelsTrilinear<WrapMask(Wrap)>...,
            sampleChannelsSpline<WrapMask(Wrap)>...};
}

} // namespace

constinit const std::array<ChannelSampler, 24> ChannelSamplerTable =
    makeSamplerTable(std::make_integer_sequence<uint32_t, 8>());

Color sampleColorChannelsTrilinear(const GridChannelProxy<Color>& grid, const Vector& point)
{
    if (!grid.valid || !hasCells(grid.storage->resolution))
        return KUtils::kBlack;
    return TrilinearStencil(grid.storage->resolution, point).sum(*grid.storage);
}

Color sampleColorChannelsSpline(const GridChannelProxy<Color>& grid, const Vector& point)
{
    if (!grid.valid || !hasCells(grid.storage->resolution))
        return KUtils::kBlack;
    const Vec3i& n = grid.storage->resolution;
    return splineFitsInside(n, point) ? interiorSpline(point).sumInterior(*grid.storage)
                                      : borderSpline(n, point, NoWrap).sum(*grid.storage);
}
