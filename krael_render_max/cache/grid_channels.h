#pragma once

#include <array>
#include <cstdint>

namespace GridChannels {

/// The number of a grid channel. Cache files and channel-mapping strings store these values.
enum Enum : int32_t {
    ChNone = 0,
    ChT = 1, ///< Temperature, or the liquid's level.
    ChSmoke = 2,
    ChSpeed = 3, ///< Built from the velocity when the cache has none.
    ChVelX = 4,
    ChVelY = 5,
    ChVelZ = 6,
    ChRed = 7,
    ChGreen = 8,
    ChBlue = 9,
    ChFuel = 10,
    ChWaveletEnergy = 14,
    ChAdvOriginX = 15,
    ChAdvOriginY = 16,
    ChAdvOriginZ = 17,
    ChRGB32 = 18, ///< One 0x00RRGGBB word per voxel. Only ever seen expanded into red, green and blue.
    ChWaveletU = 19,
    ChWaveletV = 20,
    ChWaveletW = 21,
    ChVisc = 22,
    ChTexU = 23,
    ChTexV = 24,
    ChTexW = 25,
};

/// Channel numbers lie in [0, kCount).
inline constexpr int kCount = 26;

/// A frame has this many handles, one for each bit of its channel flags. Those from kCount on stay empty.
inline constexpr int kSlotCount = 32;

/// The channel's bit in a channel mask.
constexpr uint32_t bit(int channel)
{
    return 1u << (channel & (kSlotCount - 1));
}

constexpr bool isColor(int channel)
{
    return channel >= ChRed && channel <= ChBlue;
}

/// The top bit of a cache's channel flags stands for no channel.
inline constexpr uint32_t kHighChannelFlag = bit(kSlotCount - 1);

inline constexpr uint32_t kVelocityMask = bit(ChVelX) | bit(ChVelY) | bit(ChVelZ);
inline constexpr uint32_t kColorMask = bit(ChRed) | bit(ChGreen) | bit(ChBlue);

} // namespace GridChannels

/// The names by which a channel-mapping string refers to channels. Empty for those that cannot be mapped.
inline constexpr std::array<const char*, GridChannels::kCount + 1> gridChannelNames = {
    "",
    "Temperature_cdr",
    "Smoke_cdr",
    "Speed_cdr",
    "VelocityX_cdr",
    "VelocityY_cdr",
    "VelocityZ_cdr",
    "ColorR_cdr",
    "ColorG_cdr",
    "ColorB_cdr",
    "Fuel_cdr",
    "",
    "",
    "",
    "WaveletEnergy_cdr",
    "AdvectionOriginX_cdr",
    "AdvectionOriginY_cdr",
    "AdvectionOriginZ_cdr",
    "",
    "WaveletU_cdr",
    "WaveletV_cdr",
    "WaveletW_cdr",
    "Viscosity_cdr",
    "TexU_cdr",
    "TexV_cdr",
    "TexW_cdr",
    "",
};
