#include "cache/codec/block_decoder.h"

#include "cache/codec/symbol_decoder.h"
#include "cache/grid_channel_proxy.h"
#include "cdrutils/log.h"

#include <algorithm>
#include <array>
#include <climits>

namespace CDRUtils {
namespace {

/// The fields of a coded block between its size and its bit stream.
struct Quantisation {
    float scale;
    float offset;
    int32_t intOffset;
    uint8_t order; ///< How many times the integers were differenced.

    bool read(ByteReader& bytes)
    {
        if (!bytes.read(scale, offset, intOffset, order))
            return false;
        if (offset > 0.0f && offset < kSGNegligible)
            offset = 0.0f;
        return true;
    }

    void toFloats(std::span<const uint32_t> integers, float* out) const
    {
        const float step = 1.0f / scale;
        const float base = offset;
        for (size_t i = 0; i < integers.size(); ++i)
            out[i] = float(int32_t(integers[i])) * step + base;
    }
};

/// A block of fewer values than its share of the output would leave the rest undefined.
bool fills(int64_t count, std::span<float> out)
{
    return count == std::ssize(out);
}

SGResult reportNoMemory(int64_t count)
{
    logMessage("[ERROR] Can't allocate %d MB for decompression\n", int(count >> 20));
    return SGResult::OutOfMemory;
}

SGResult decodeStored(ByteReader& bytes, std::span<float> out)
{
    int32_t count;
    if (bytes.read(count) && fills(count, out) && bytes.readBytes(out.data(), out.size_bytes()))
        return SGResult::Ok;

    logMessage("[ERROR] Not enough disk space in output buffer, while decompressing non-constant data blocks, written "
               "with maximum storage quality!");
    return SGResult::InvalidStream;
}

SGResult decodeConstant(ByteReader& bytes, std::span<float> out)
{
    int32_t count;
    float value;
    if (!bytes.read(count, value) || !fills(count, out)) {
        logMessage("[ERROR] Not enough disk space in output buffer, while decompressing constant value data blocks!");
        return SGResult::InvalidStream;
    }
    std::ranges::fill(out, value);
    return SGResult::Ok;
}

/// A running sum over the integers of a block from its `first` on, one window of them at a time.
/// `carry` is the last integer of the window before.
void integrateWindow(std::span<uint32_t> window, size_t windowStart, size_t first, uint32_t& carry)
{
    const size_t untouched = std::min(first > windowStart ? first - windowStart : 0, window.size());
    uint32_t sum = untouched > 0 ? window[untouched - 1] : carry;
#pragma GCC unroll 4
    for (uint32_t& value : window.subspan(untouched))
        value = sum += value;
    carry = sum;
}

/// The integers of a block as the decoder produces them.
std::span<uint32_t> asUnsigned(CdrArray<int, int, 0, 1>& integers)
{
    return {reinterpret_cast<uint32_t*>(integers.data()), size_t(integers.count())};
}

/// One axis needs no room for all the integers: each window of them is decoded, summed and converted while it is in
/// the processor's cache.
SGResult expandAlongOneAxis(SGDecoder& decoder, const Quantisation& quantisation, std::span<float> out,
                            CdrArray<int, int, 0, 1>& integers)
{
    constexpr size_t kWindowSize = 2048;
    if (!integers.setExactSize(int(std::min(kWindowSize, out.size()))))
        return reportNoMemory(std::ssize(out));
    const std::span room = asUnsigned(integers);
    std::array<uint32_t, UINT8_MAX + 1> carries{};

    for (size_t start = 0; start < out.size(); start += room.size()) {
        const std::span window = room.first(std::min(room.size(), out.size() - start));
        if (!decoder.DecodeAndExpand(window, quantisation.intOffset))
            return SGResult::InvalidStream;
        for (size_t level = quantisation.order; level >= 1; --level)
            integrateWindow(window, start, level, carries[level]);
        quantisation.toFloats(window, &out[start]);
    }
    return SGResult::Ok;
}

/// A running sum along every line of one grid axis, from position `first` on.
void integrateAxis(std::span<uint32_t> integers, size_t stride, size_t length, size_t first)
{
    const size_t slabSize = stride * length;
    for (size_t slab = 0; slab < integers.size(); slab += slabSize)
        for (size_t i = slab + first * stride; i < slab + slabSize; ++i)
            integers[i] += integers[i - stride];
}

SGResult expandAlongThreeAxes(SGDecoder& decoder, const Quantisation& quantisation, const Vec3i& size,
                              std::span<float> out, CdrArray<int, int, 0, 1>& room)
{
    // Without the integers of an earlier block, which a growth would copy for nothing.
    room.truncate(0);
    if (std::ssize(out) > INT_MAX || !room.setExactSize(int(out.size())))
        return reportNoMemory(std::ssize(out));

    const std::span integers = asUnsigned(room);
    if (!decoder.DecodeAndExpand(integers, quantisation.intOffset))
        return SGResult::InvalidStream;

    for (size_t level = quantisation.order; level >= 1; --level) {
        integrateAxis(integers, 1, size.x, level);
        integrateAxis(integers, size.x, size.y, level);
        integrateAxis(integers, size_t(size.x) * size.y, size.z, level);
    }
    quantisation.toFloats(integers, out.data());
    return SGResult::Ok;
}

template <int Axes>
SGResult decodeCoded(ByteReader& bytes, std::span<float> out, CdrArray<int, int, 0, 1>& integers)
{
    Vec3i size{1, 1, 1};
    Quantisation quantisation;
    if (!bytes.readBytes(&size, Axes * sizeof(int32_t)) || !quantisation.read(bytes))
        return reportNoMemory(0); // A cut-off header has always been reported like this.

    if (!fills(checkedVoxelCount(size), out)) {
        logMessage("[ERROR] Not enough disk space in output buffer, while decompressing non-constant data blocks, "
                   "written with less than maximum storage quality!");
        return SGResult::InvalidStream;
    }

    SGDecoder decoder;
    SGResult result = decoder.InitDecoder(bytes.rest());
    if (result != SGResult::Ok)
        return result;

    if constexpr (Axes == 1)
        result = expandAlongOneAxis(decoder, quantisation, out, integers);
    else
        result = expandAlongThreeAxes(decoder, quantisation, size, out, integers);

    if (result == SGResult::Ok && decoder.hasPendingRun())
        logMessage("DecodeAndExpand - constant sequence longer than expected\n");
    return result;
}

} // namespace

template <int Axes>
SGResult decodeBlockBody(ByteReader& bytes, std::span<float> out, CdrArray<int, int, 0, 1>& integers)
{
    if (SGBlockMode mode; bytes.read(mode)) {
        switch (mode) {
        case SGBlockMode::Stored:
            return decodeStored(bytes, out);
        case SGBlockMode::Constant:
            return decodeConstant(bytes, out);
        case SGBlockMode::Coded:
            return decodeCoded<Axes>(bytes, out, integers);
        }
    }
    logMessage("[ERROR] Invalid block compression mode detected during cache decompression!\n");
    return SGResult::InvalidStream;
}

template SGResult decodeBlockBody<1>(ByteReader&, std::span<float>, CdrArray<int, int, 0, 1>&);
template SGResult decodeBlockBody<3>(ByteReader&, std::span<float>, CdrArray<int, int, 0, 1>&);

} // namespace CDRUtils
