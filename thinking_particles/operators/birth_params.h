#pragma once

#include "cache/grid_channels.h"
#include "maxsdk/param_block.h"

#include <array>

/// The Birth operator's parameter block. The ids and the values of the choices are stored in scenes.
namespace BirthParams {

enum Id : ParamID {
    RateType = 1,
    RatePercent = 2,
    RatePerSecond = 3,
    Seed = 4,
    Combine = 5,
    Lifespan = 6, ///< In frames.
    LifespanVariation = 7,
    Size = 8,
    SizeVariation = 9,
    Mass = 10,
    MassVariation = 11,
};

enum class RateKind { Percent = 0, PerSecond = 1 };

/// How the curves' weights become one.
enum class Combination { Add = 0, Multiply = 1, Biggest = 2 };

/// A curve from a grid channel's value to the weight of a birth.
struct Curve {
    GridChannels::Enum channel;
    ParamID switchId;
    ParamID tableId;    ///< The points of a `CDRUtils::Bezier`, as (x, y, 0).
    float typicalRange; ///< Of the channel's values.
};

inline constexpr Curve kTemperature{GridChannels::ChT, 100, 101, 1800.0f};
inline constexpr Curve kSmoke{GridChannels::ChSmoke, 102, 103, 1.0f};
inline constexpr Curve kSpeed{GridChannels::ChSpeed, 104, 105, 100.0f};
inline constexpr Curve kFuel{GridChannels::ChFuel, 106, 107, 1.0f};
inline constexpr std::array kCurves{kTemperature, kSmoke, kSpeed, kFuel};

extern const ParamBlockDesc2 description;

} // namespace BirthParams
