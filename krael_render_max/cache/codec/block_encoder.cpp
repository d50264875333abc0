/*
 * Packs a span of floats into one block, as a constant, as raw floats or in coded form. Coding
 * quantises the values to integers, differences them along the span, shifts them so that the least
 * is 0 and passes them on as runs for the code tables. One BitWriter carries all of this, so
 * failed writes surface in a single check at the end of compressBlock.
 */
#include "cache/codec/block_encoder.h"

#include "cache/codec/symbol_encoder.h"
#include "cdrutils/log.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <cmath>

namespace CDRUtils {
namespace {

constexpr int kShortestRun = 4;

struct ValueRange {
    float min = 0.0f;
    float max = 0.0f;
};

ValueRange finiteRange(std::span<const float> values)
{
    // Neither an empty span nor a NaN has a usable minimum, so both give the range 0 to 0.
    if (values.empty() || !std::ranges::all_of(values, [](float value) { return std::isfinite(value); }))
        return {};
    const auto [min, max] = std::ranges::minmax(values);
    return {min, max};
}

int32_t wrappingDifference(int32_t a, int32_t b)
{
    // Signed overflow would be undefined; unsigned subtraction wraps, and the decoder's unsigned
    // sums wrap back.
    return int32_t(uint32_t(a) - uint32_t(b));
}

bool writeCoded(std::span<const float> values, const SGEncoding& encoding, ValueRange range, BitWriter& out,
                CdrArray<int32_t, long long>& integers)
{
    const auto count = int32_t(values.size());
    if (!integers.setExactSize(count)) {
        logMessage("Can't allocate %d MB for compression", count >> 20);
        return false;
    }

    if (encoding.min != FLT_MAX && encoding.max != -FLT_MAX)
        range = {encoding.min, encoding.max};
    // Steps per unit of value: 8 bits over a range from 0 to 2 give 256 / 2 = 128, so 1.0 becomes
    // 128.
    const float scale =
        encoding.qualityBits > 0 ? float(1 << encoding.qualityBits) / (range.max - range.min) : 1.0f / encoding.step;
    for (int i = 0; i < count; ++i)
        integers[i] = KUtils::saturatingCast(std::round((values[i] - range.min) * scale));

    // Running backwards keeps integers[i - 1] at the level before. Order 2 turns 5, 7, 10 into 5,
    // 2, 3 and then 5, 2, 1.
    for (int level = 1; level <= encoding.order; ++level)
        for (int i = count - 1; i >= level; --i)
            integers[i] = wrappingDifference(integers[i], integers[i - 1]);

    out.write(SGBlockMode::Coded, count, scale, range.min);
    return writeDifferences(integers, encoding.order, out);
}

} // namespace

bool writeDifferences(std::span<int32_t> differences, int order, BitWriter& out)
{
    // With 5, 2, 1 the least is 1, which leaves 4, 1, 0.
    const int32_t least = differences.empty() ? 0 : std::ranges::min(differences);
    for (int32_t& difference : differences)
        difference = wrappingDifference(difference, least);

    out.write(least, uint8_t(order));
    return buildCodeTables(collapseRuns(differences, kShortestRun), out);
}

SGResult compressBlock(std::span<const float> values, const SGEncoding& encoding, BitWriter::Bytes& out)
{
    CdrArray<int32_t, long long> integers;
    return compressBlock(values, encoding, out, integers);
}

SGResult compressBlock(std::span<const float> values, const SGEncoding& encoding, BitWriter::Bytes& out,
                       CdrArray<int32_t, long long>& integers)
{
    out.truncate(0);
    BitWriter writer(out);
    writer.write(SGMarker::SingleBlock);

    const auto count = int32_t(values.size());
    const ValueRange range = finiteRange(values);
    // Tested on the block's own values, even when the encoding sets a range.
    if (range.max - range.min < kSGNegligible) {
        writer.write(SGBlockMode::Constant, count, range.min);
    } else if (encoding.qualityBits >= SGEncoding::kLosslessBits) {
        writer.write(SGBlockMode::Stored, count);
        writer.writeBytes(values.data(), values.size_bytes());
    } else if (!writeCoded(values, encoding, range, writer, integers)) {
        return SGResult::OutOfMemory;
    }
    return writer.failed() ? SGResult::OutOfMemory : SGResult::Ok;
}

} // namespace CDRUtils
