#pragma once

#include <cstdint>

class CindraFrameData;

/// Builds the level, colour and viscosity channels of a blended frame from its particle system "Liquid", if it has one:
/// the surface of a liquid is too sharp to be mixed as a grid. Only channels in the mask `wanted` are made, and none
/// without the level.
///
/// Returns null, or when memory runs out the name of what could not be allocated.
[[nodiscard]] const char* buildLiquidChannels(CindraFrameData& frame, uint32_t wanted);
