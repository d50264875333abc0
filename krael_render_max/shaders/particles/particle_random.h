#pragma once

#include "kutils/seeds.h"

#include <cstdint>

/// A particle's random numbers come from its id, so they stay the same from frame to frame and for any number of
/// threads.
struct ParticleRandom {
    static constexpr uint32_t kIdOffset = 345045;

    uint32_t id;

    constexpr float keep() const { return KUtils::toUnitRange(KUtils::seedFromId(id + kIdOffset)); }
    constexpr float size() const { return KUtils::toUnitRange(KUtils::nextSeed(KUtils::seedFromId(id + kIdOffset))); }
    constexpr float weight() const { return KUtils::toUnitRange(KUtils::seedFromId(id)); }
};
