#pragma once

#include "kutils/numeric.h"

#include <cstdint>

// A particle's random numbers come from its id, so they stay the same from frame to frame and for any number of
// threads. Rendered particle patterns depend on every bit of this.

constexpr uint32_t particleHash(uint32_t x)
{
    return (((x ^ (x >> 16)) >> 7) ^ ((x ^ (x << 3)) << 10) ^ x) * 1103515245u - 865315532u;
}

/// From 0 to 1, both included.
constexpr float toUnitRange(uint32_t bits)
{
    return float(bits / 4294967295.0);
}

/// Advances `seed`.
constexpr float nextUnitRandom(uint32_t& seed)
{
    seed = KUtils::nextSeed(seed);
    return toUnitRange(seed);
}

/// The high halves of `bits` and of its successor; the generator's low bits are poor.
constexpr uint32_t joinHighHalves(uint32_t bits)
{
    return (bits >> 16) | (KUtils::nextSeed(bits) & 0xFFFF0000u);
}

struct ParticleRandom {
    static constexpr uint32_t kIdOffset = 345045;

    uint32_t id;

    constexpr float keep() const { return toUnitRange(particleHash(id + kIdOffset)); }
    constexpr float size() const { return toUnitRange(KUtils::nextSeed(particleHash(id + kIdOffset))); }
    constexpr float weight() const { return toUnitRange(particleHash(id)); }
};
