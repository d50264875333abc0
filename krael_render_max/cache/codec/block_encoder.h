#pragma once

#include "cache/codec/bit_writer.h"
#include "cache/codec/sg_format.h"

#include <cfloat>
#include <span>

namespace CDRUtils {

struct SGEncoding {
    static constexpr int kLosslessBits = 20;

    int qualityBits = kLosslessBits; ///< The range is cut into 2^bits steps; 0 uses `step`; 20 and more lose nothing.
    float step = 1.0f;
    int order = 1; ///< How many times the integers are differenced.

    /// The range to quantise. When it is left unset, each block takes its own.
    float min = FLT_MAX;
    float max = -FLT_MAX;
};

/// Replaces `out` by one block with its marker, which is also a whole single-block stream. Predicts along one axis.
/// A block that holds an infinity or a NaN becomes constant 0.
SGResult compressBlock(std::span<const float> values, const SGEncoding& encoding, BitWriter::Bytes& out);
/// As above, with `integers` as the work room, which it may grow.
SGResult compressBlock(std::span<const float> values, const SGEncoding& encoding, BitWriter::Bytes& out,
                       CdrArray<int32_t, long long>& integers);

/// Writes the end of a coded block from its differenced integers, which it overwrites: their offset, the order of
/// the predictor and the bit stream. False when memory runs out.
bool writeDifferences(std::span<int32_t> differences, int order, BitWriter& out);

} // namespace CDRUtils
