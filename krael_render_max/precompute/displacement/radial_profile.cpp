/*
 * Looks a filter gain up in a table that is computed at compile time from a few knots. A spline
 * through the knots fills one entry for every 1/512 cycle per cell, and a lookup interpolates
 * linearly between two entries.
 */
#include "precompute/displacement/radial_profile.h"

#include "kutils/numeric.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kLastEntry = 256;
// The table spans half a cycle per cell: frequency 0.25 falls on entry 128, with a gain of
// 0.127709.
constexpr float kEntriesPerCycle = 2 * kLastEntry;

struct Knot {
    float entry, gain;
};

/// The curve crosses zero at 197.5 and has its minimum at 215.
constexpr Knot kKnots[] = {
    {0, 1.0f},           {1, 0.999681f},      {16, 0.950496f},    {32, 0.842418f},      {48, 0.706539f},
    {64, 0.563111f},     {80, 0.426321f},     {96, 0.305376f},    {112, 0.205295f},     {128, 0.127709f},
    {144, 0.0716928f},   {160, 0.0345702f},   {176, 0.0126475f},  {192, 0.00184315f},   {197.5f, 0.0f},
    {208, -0.00180041f}, {215, -0.00204823f}, {224, -0.0017252f}, {240, -0.000573712f}, {255, -0.00000455916f},
    {kLastEntry, 0.0f},
};

/// That of the parabola through the knot and its neighbours; level at the ends and at the minimum.
constexpr float slopeAt(size_t knot)
{
    if (knot == 0 || knot + 1 == std::size(kKnots))
        return 0.0f;
    const Knot before = kKnots[knot - 1], here = kKnots[knot], after = kKnots[knot + 1];
    const float slopeIn = (here.gain - before.gain) / (here.entry - before.entry);
    const float slopeOut = (after.gain - here.gain) / (after.entry - here.entry);
    // The shorter side counts more: at knot 1, with gaps of 1 and 15, the slope before it gets
    // 15/16 of the weight.
    const float place = (here.entry - before.entry) / (after.entry - before.entry);
    // Slopes of opposite sign mark an extremum, where a level tangent keeps the curve from
    // overshooting the knot.
    return slopeIn * slopeOut > 0.0f ? KUtils::lerp(slopeIn, slopeOut, place) : 0.0f;
}

/// A cubic Hermite spline through the knots.
constexpr std::array<float, kLastEntry + 1> kProfile = [] {
    // The loop stops short of the last entry, which keeps this zero and is read by lookups between
    // 255 and 256.
    std::array<float, kLastEntry + 1> profile{};
    size_t knot = 0;
    for (int entry = 0; entry < kLastEntry; ++entry) {
        while (kKnots[knot + 1].entry <= float(entry))
            ++knot;
        const Knot from = kKnots[knot], to = kKnots[knot + 1];
        const float width = to.entry - from.entry;
        const float t = (float(entry) - from.entry) / width;
        profile[entry] = KUtils::lerp(from.gain, to.gain, t * t * (3.0f - 2.0f * t)) +
                         width * t * (1.0f - t) * KUtils::lerp(slopeAt(knot), -slopeAt(knot + 1), t);
    }
    return profile;
}();

} // namespace

float radialProfile(float frequency)
{
    const float position = frequency * kEntriesPerCycle;
    // Written so that NaN also ends here, before the cast to int. Diagonal waves of a 3D grid can
    // exceed 0.5 as well.
    if (!(position < float(kLastEntry)))
        return 0.0f;
    const int entry = int(position);
    return KUtils::lerp(kProfile[entry], kProfile[entry + 1], position - float(entry));
}
