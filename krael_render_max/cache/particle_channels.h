#pragma once

#include <cstdint>

namespace ParticleChannels {

/// The number of a particle channel. Those without a name are stored and handed on, but mean nothing to this library.
enum Enum : int32_t {
    Position = 0, ///< In voxels of the frame's grid.
    Velocity = 1, ///< Times the frame's velocityScale: voxels per frame.
    Size = 2,
    Age = 3,
    Color = 4,
    Id = 10, ///< 64 bits, low word first.
    FirstInteger = 12,
    LastInteger = 16,
    Viscosity = 17,
};

/// Channel numbers lie in [0, kCount).
inline constexpr int kCount = 18;

constexpr bool isValid(int channel)
{
    return channel >= 0 && channel < kCount;
}

} // namespace ParticleChannels

/// The 32-bit words that a channel stores for each particle.
constexpr int channelComponentCount(int channel)
{
    constexpr int words[ParticleChannels::kCount] = {3, 3, 1, 1, 3, 1, 0, 0, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1};
    return ParticleChannels::isValid(channel) ? words[channel] : 1;
}

/// How a cache file stores a particle channel.
enum class ParticleCompression : int32_t {
    Stored = 0,
    Zip = 1,
    SGInterleaved = 2,
    SGPlanar = 3,    ///< All first components, then all second ones, and so on.
    ZipBitPlanes = 4 ///< For each component 32 planes of one bit per particle, least significant first.
};
