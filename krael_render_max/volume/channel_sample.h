#pragma once

#include "kutils/color.h"
#include "kutils/flags.h"
#include "kutils/vector.h"

#include <cstdint>

/// The roles that a volume binds grid channels to.
struct ChannelSlot {
    enum Enum : int {
        Emission = 0,
        Diffuse = 1,
        Transparency = 2,
        Surface = 3,
        Red = 4,
        Green = 5,
        Blue = 6,
        Velocity = 7,
        OriginX = 8, ///< With the next two: where a cell's content came from, as a fraction of the grid's size.
        OriginY = 9,
        OriginZ = 10,
        TextureU = 12,
        TextureV = 13,
        TextureW = 14,
    };

    static constexpr int kCount = 15;
    static constexpr int kMappedCount = 4;  ///< The leading slots whose values go through a `ChannelMapping`.
    static constexpr int kSampledCount = 7; ///< The leading slots that a `ChannelSample` has room for.
};

/// The filter that turns cell values into a continuous field.
enum class Sampler : int32_t {
    Default = -1, ///< The one in the volume's settings.
    Nearest = 0,
    Trilinear = 1,
    Spline = 2, ///< Quadratic B-spline. It smooths, so it does not pass through the cell values.
};

/// What `sampleChannels` is asked for. Bit i of the low fifteen stands for slot i.
enum class ChannelRequest : uint32_t {
    Emission = 0x1,
    Diffuse = 0x2,
    Transparency = 0x4,
    Surface = 0x8,
    Color = 0x70, ///< The trilinear sampler weights colour by the transparency slot, so empty cells do not dim it.
    AllSlots = 0x7fff,
    Undisplaced = 0x8000,
    Unmapped = 0x10000,
    WrapX = 0x20000,
    WrapY = 0x40000,
    WrapZ = 0x80000,
    NoTextureCoords = 0x100000, ///< The caller has no use for them, which may save sampling three channels.
};
using ChannelRequests = KUtils::Flags<ChannelRequest>;

constexpr ChannelRequests requestFor(ChannelSlot::Enum slot)
{
    return ChannelRequests::fromBits(1u << slot);
}

/// Takes a channel's values to the range in which its ramp or surface level is given.
struct ChannelMapping {
    float offset = 0.0f;
    float scale = 1.0f;

    constexpr float operator()(float value) const { return scale * value + offset; }
};

/// The channels of a volume at one point.
struct ChannelSample {
    float values[ChannelSlot::kSampledCount]; ///< By slot; 0 where a slot is empty or was not requested.
    KUtils::Vector gridPoint;                 ///< Where they were read: after displacement and motion blur.
    KUtils::Vector textureCoords;

    KUtils::Color color() const
    {
        return {values[ChannelSlot::Red], values[ChannelSlot::Green], values[ChannelSlot::Blue]};
    }
};

/// How the displacement texture moves one point. Everything is in grid space.
struct Displacement {
    KUtils::Vector offset; ///< `direction` times `magnitude`.
    KUtils::Vector base;   ///< The point at which the texture was looked up.
    KUtils::Vector direction;
    float magnitude;
};
