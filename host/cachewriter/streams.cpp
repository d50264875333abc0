/*
 * Encodes floats, particle channels and IDs as byte strings. The SG path cuts the values into
 * blocks that are views of the caller's array, compresses each into its own bytes and joins them
 * behind a table of offsets. Three-axis grids take the same path, but have their coded blocks
 * written anew before the join. Failures of the codec and of zlib leave as std::bad_alloc.
 */
#include "host/cachewriter/streams.h"

#include "cache/codec/sg_compressor.h"
#include "cache/codec/symbol_encoder.h"
#include "host/cachewriter/byte_string.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

using namespace CDRUtils;

namespace CacheWriter {
namespace {

using Block = SGCompressor<1>::Source;

void requireMemory(bool succeeded)
{
    if (!succeeded)
        throw std::bad_alloc();
}

/// Cuts `values` into blocks of whole `unit`s.
std::vector<Block> splitIntoBlocks(std::span<const float> values, size_t unit, const Coding& coding)
{
    // An empty grid can have a unit of zero, which must not be divided by.
    const size_t units = values.empty() ? 0 : values.size() / unit;
    // One block even for no values, and no more than the stream's 16-bit count can state.
    std::vector<Block> blocks(std::clamp<size_t>(std::min<size_t>(coding.blocks, units), 1, UINT16_MAX));
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Multiplying before dividing spreads the remainder and makes each end the next start: 10
        // units in 4 blocks start at 0, 2, 5 and 7.
        const size_t start = units * i / blocks.size() * unit;
        const size_t end = units * (i + 1) / blocks.size() * unit;
        blocks[i].values = values.subspan(start, end - start);
        blocks[i].encoding = {.qualityBits = coding.qualityBits, .order = coding.order};
    }
    return blocks;
}

void compressBlocks(std::vector<Block>& blocks)
{
    if (blocks.size() > 1 && getGlobalThreadManager())
        return requireMemory(SGCompressor<1>().compress(blocks) == SGResult::Ok);
    for (Block& block : blocks)
        requireMemory(compressBlock(block.values, block.encoding, block.bytes) == SGResult::Ok);
}

std::string joinBlocks(const std::vector<Block>& blocks)
{
    if (blocks.size() == 1)
        return packAll(blocks[0].bytes);

    // Out offsets count values; in offsets count bytes from the first body. Two blocks of 100
    // values, the first coded in 60 bytes, give 0, 100 and 0, 60.
    std::string outOffsets, inOffsets, bodies;
    for (const Block& block : blocks) {
        outOffsets += pack(int32_t(block.values.data() - blocks[0].values.data()));
        inOffsets += pack(int32_t(bodies.size()));
        bodies += packAll(block.bytes);
    }
    return pack(SGMarker::MultiBlock, uint16_t(blocks.size())) + outOffsets + inOffsets + bodies;
}

bool isCoded(const Block& block)
{
    return SGBlockMode(block.bytes[sizeof(SGMarker)]) == SGBlockMode::Coded;
}

void differenceAlongAxis(std::vector<int32_t>& integers, const Vec3i& size, int axis, int level)
{
    // Runs backwards so that the neighbour subtracted is still unchanged in this pass. The test
    // sees the old coordinate, then the decrement steps to the neighbour. Along one axis, 5 7 10
    // becomes 5 2 3 at level 1, then 5 2 1 at level 2.
    for (int64_t i = std::ssize(integers) - 1; i >= 0; --i) {
        Vec3i cell = cellAt(size, i);
        if (cell[axis]-- >= level)
            integers[i] -= integers[cellIndex(size, cell)];
    }
}

void recodeAlongThreeAxes(Block& block, const Vec3i& size)
{
    const auto [min, max] = std::ranges::minmax(block.values);
    // Needs a block that is not constant, or the range would be zero. With 8 bits and values from
    // 0 to 2 the scale is 128, and the integers run from 0 to 256 inclusive.
    const float scale = float(1 << block.encoding.qualityBits) / (max - min);
    std::vector<int32_t> integers;
    for (const float value : block.values)
        integers.push_back(int32_t(std::round((value - min) * scale)));
    for (int level = 1; level <= block.encoding.order; ++level)
        for (int axis = 0; axis < 3; ++axis)
            differenceAlongAxis(integers, size, axis, level);

    // The one-axis bytes served only to show the block's mode.
    block.bytes.clear();
    BitWriter out(block.bytes);
    out.write(SGMarker::SingleBlock, SGBlockMode::Coded, size, scale, min);
    requireMemory(writeDifferences(integers, block.encoding.order, out));
}

/// Component after component when `planar`, otherwise as they are.
std::vector<float> asFloats(const ParticleChannel& channel, bool planar)
{
    const size_t planes = planar ? channelComponentCount(channel.channel) : 1;
    std::vector<float> floats;
    // Two positions come out planar as x0 x1 y0 y1 z0 z1.
    for (size_t plane = 0; plane < planes; ++plane)
        for (size_t i = plane; i < channel.words.size(); i += planes)
            floats.push_back(std::bit_cast<float>(channel.words[i]));
    return floats;
}

std::vector<uint32_t> asBitPlanes(const ParticleChannel& channel)
{
    const size_t components = channelComponentCount(channel.channel);
    const size_t count = channel.words.empty() ? 0 : channel.words.size() / components;
    const size_t wordsPerPlane = (count + 31) / 32;
    std::vector<uint32_t> planes(wordsPerPlane * 32 * components);
    for (size_t particle = 0; particle < count; ++particle)
        for (size_t plane = 0; plane < 32 * components; ++plane) {
            // With 40 particles a plane takes 2 words. For particle 35 and plane 33, bit 1 of
            // component 1 goes to bit 3 of word 33 * 2 + 1 = 67.
            const uint32_t bit = channel.words[particle * components + plane / 32] >> plane % 32 & 1;
            planes[plane * wordsPerPlane + particle / 32] |= bit << particle % 32;
        }
    return planes;
}

} // namespace

std::string encodeFloats(std::span<const float> values, const Coding& coding)
{
    std::vector<Block> blocks = splitIntoBlocks(values, 1, coding);
    compressBlocks(blocks);
    return joinBlocks(blocks);
}

std::string encodeThreeAxisGrid(std::span<const float> values, const Vec3i& size, const Coding& coding)
{
    const size_t slice = size_t(size.x) * size.y;
    std::vector<Block> blocks = splitIntoBlocks(values, slice, coding);
    compressBlocks(blocks); // Stored and constant blocks are the same for any number of axes.
    // Blocks of whole slices keep the grid's x and y, so only the depth is worked out: 64 slices
    // in 4 blocks make slabs of 16.
    for (Block& block : blocks)
        if (isCoded(block))
            recodeAlongThreeAxes(block, {size.x, size.y, int32_t(block.values.size() / slice)});
    return joinBlocks(blocks);
}

std::string encodeParticleChannel(const ParticleChannel& channel, ParticleCompression method, const Coding& coding)
{
    switch (method) {
    case ParticleCompression::Zip:
        return deflateZip(packAll(channel.words));
    case ParticleCompression::SGInterleaved:
    case ParticleCompression::SGPlanar:
        return encodeFloats(asFloats(channel, method == ParticleCompression::SGPlanar), coding);
    case ParticleCompression::ZipBitPlanes:
        return deflateZip(packAll(asBitPlanes(channel)));
    default:
        return packAll(channel.words);
    }
}

std::string encodeIds(std::span<const uint32_t> words)
{
    std::vector<int32_t> symbols;
    uint64_t previous = 0;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        const uint64_t id = words[i] | uint64_t(words[i + 1]) << 32;
        // Unsigned wrap-around keeps the symbols of falling IDs small: 7 then 5 gives -2 for the
        // low word and -1 for the high word.
        const uint64_t difference = id - std::exchange(previous, id);
        symbols.insert(symbols.end(), {int32_t(difference), int32_t(difference >> 32)});
    }

    // A code table takes memory in proportion to the range of the symbols.
    const auto isSmall = [](int32_t symbol) { return symbol > -(1 << 20) && symbol < 1 << 20; };
    BitWriter::Bytes bytes;
    BitWriter out(bytes);
    // A single symbol outside the limits sends the whole list down the raw path.
    if (std::ranges::all_of(symbols, isSmall))
        requireMemory(buildCodeTables(symbols, out));
    else
        writeRawSymbols(symbols, out);
    requireMemory(!out.failed());
    return packAll(bytes);
}

std::string deflateZip(std::string_view bytes)
{
    // The worst case, so that compress() has room enough. It then overwrites size with the true
    // length, to which the string is cut.
    uLongf size = compressBound(uLong(bytes.size()));
    std::string stream(size, '\0');
    requireMemory(compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                           uLong(bytes.size())) == Z_OK);
    stream.resize(size);
    return stream;
}

} // namespace CacheWriter
