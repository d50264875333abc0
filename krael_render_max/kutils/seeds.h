#pragma once

#include <cstdint>

// The generator and the hash behind every seeded choice in the system. Which particles are shown, and the noise of
// cached light, depend on every bit of them.

namespace KUtils {

/// One step of a linear congruential generator.
constexpr uint32_t nextSeed(uint32_t seed)
{
    return seed * 1103515245u + 12345u;
}

/// Spreads each bit of `x` over its higher and lower neighbours.
constexpr uint32_t scrambleWord(uint32_t x)
{
    return (((x >> 16) ^ x) >> 7) ^ (((x << 3) ^ x) << 10) ^ x;
}

/// A seed for the thing with that id or index. Consecutive ids give unrelated seeds.
constexpr uint32_t seedFromId(uint32_t id)
{
    return scrambleWord(id) * 1103515245u - 865315532u;
}

/// The high halves of `seed` and of its successor; the generator's low bits are poor.
constexpr uint32_t joinHighHalves(uint32_t seed)
{
    return (seed >> 16) | (nextSeed(seed) & 0xFFFF0000u);
}

/// From 0 to 1, both included.
constexpr float toUnitRange(uint32_t seed)
{
    return float(seed / double(UINT32_MAX));
}

/// Advances `seed`. From 0 to 1, both included.
constexpr float nextUnitRandom(uint32_t& seed)
{
    seed = nextSeed(seed);
    return toUnitRange(seed);
}

} // namespace KUtils
