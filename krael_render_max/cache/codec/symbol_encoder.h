#pragma once

#include "cache/codec/bit_writer.h"

#include <span>

namespace CDRUtils {

/// Replaces every `minRun` or more repeats of the integer before them by minus their number, in place.
/// Returns the part of `values` that is left. The integers must not be negative.
std::span<int32_t> collapseRuns(std::span<int32_t> values, int minRun);

/// Writes a bit stream whose symbols all have the same width.
void writeRawSymbols(std::span<const int32_t> symbols, BitWriter& out);

/// Writes a bit stream of prefix codes, or of raw symbols when that is shorter. Takes four bytes of memory for every
/// integer between the least and the greatest symbol; false when there is not enough.
bool buildCodeTables(std::span<const int32_t> symbols, BitWriter& out);

} // namespace CDRUtils
