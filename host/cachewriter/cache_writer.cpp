/*
 * Serialises a frame into the bytes of a cache file and writes them to disk. The lengths are
 * checked first, then the grids are compressed, since their size is needed by the records and
 * chunks around them. The file is a header, a run of records, a list of chunks and a trailer that
 * tells where the chunks begin. The frame's version decides how wide sizes are and where the grid
 * word count goes.
 */
#include "host/cachewriter/cache_writer.h"

#include "cache/ovr/ovr_format.h"
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/particle_sections.h"
#include "host/cachewriter/streams.h"
#include "kutils/file.h"

#include <algorithm>
#include <stdexcept>

namespace CacheWriter {
namespace {

using Ovr::Chunk;
using Ovr::Record;

// Throws on the first array whose length does not fit the resolution or the particle count. The
// later steps rely on this, as they do not check again.
void checkLengths(const Frame& frame)
{
    const auto check = [](size_t length, int64_t expected, const std::string& what) {
        // Compares signed with unsigned by value, so a negative expectation cannot match by
        // wrapping around.
        if (std::cmp_not_equal(length, expected))
            throw std::invalid_argument(what + " has " + std::to_string(length) + " values instead of " +
                                        std::to_string(expected));
    };
    for (const Grid& grid : frame.grids)
        check(grid.values.size(), cellCount(frame.resolution), "grid channel " + std::to_string(grid.channel));
    if (!frame.packedColor.empty())
        check(frame.packedColor.size(), cellCount(frame.resolution), "the packed colour");
    for (const ParticleSystem& system : frame.particleSystems)
        for (const ParticleChannel& channel : system.channels)
            check(channel.words.size(), int64_t(system.count) * channelComponentCount(channel.channel),
                  system.name + "'s channel " + std::to_string(channel.channel));
}

uint32_t channelFlags(const Frame& frame)
{
    uint32_t flags = frame.packedColor.empty() ? 0 : GridChannels::bit(GridChannels::ChRGB32);
    for (const Grid& grid : frame.grids)
        flags |= GridChannels::bit(grid.channel);
    return flags;
}

// Each grid becomes its channel, a count of 32-bit words and the padded payload. A payload of 5
// bytes is padded to 8 and counted as 2 words; the count leaves out the channel and itself.
std::string packedGrids(const Frame& frame)
{
    std::string bytes;
    const auto add = [&](GridChannels::Enum channel, std::string payload) {
        payload = padToWords(std::move(payload));
        bytes.append(pack(channel, wordCount(payload))).append(payload);
    };

    for (const Grid& grid : frame.grids)
        add(grid.channel, Ovr::hasOneAxisGrids(frame.version)
                              ? encodeFloats(grid.values, grid.coding)
                              : encodeThreeAxisGrid(grid.values, frame.resolution, grid.coding));
    if (!frame.packedColor.empty()) {
        const std::string stream = deflateZip(packAll(frame.packedColor));
        // The exact byte length goes in front, because the padding added afterwards would hide
        // where the stream ends.
        add(GridChannels::ChRGB32, pack(int64_t(stream.size())) + stream);
    }
    return bytes;
}

// The values must not be empty, since minmax needs at least one element; appendChunks() sees to
// that by testing the cell count. The packed colour gets no range.
std::string channelRanges(const Frame& frame)
{
    std::string bytes = pack(int32_t(frame.grids.size()));
    for (const Grid& grid : frame.grids) {
        const auto [min, max] = std::ranges::minmax(grid.values);
        bytes += pack(grid.channel, min, max);
    }
    return bytes;
}

/// An offset or a size, as wide as the frame's version has them.
std::string packSize(const Frame& frame, size_t size)
{
    return Ovr::hasWideOffsets(frame.version) ? pack(int64_t(size)) : pack(int32_t(size));
}

void appendRecords(std::string& file, const Frame& frame, const std::string& grids)
{
    file += pack(Record::ChannelFlags, channelFlags(frame), Record::GridTransform, frame.gridTransform);
    file += pack(Record::FrameNumber, frame.frameNumber, Record::VelocityScale, frame.velocityScale);
    file += pack(Record::Params) + withLength(pack(frame.params));
    // Versions with a chunk for the word count hold 0 here, and appendChunks() stores the count in
    // 64 bits instead.
    file += pack(Record::Grids, frame.resolution, Ovr::hasGridWordCountChunk(frame.version) ? 0 : wordCount(grids));
    file += grids;

    // Particles go into one of these two records or into a chunk, depending on the layout; the
    // chunk is added in appendChunks().
    if (frame.particleLayout == ParticleLayout::FloatRecord)
        file += pack(Record::FloatParticles) + particleRecord(frame);
    if (frame.particleLayout == ParticleLayout::CompressedRecord)
        file += pack(Record::CompressedParticles) + particleRecord(frame);
    file += pack(Record::End);
}

void appendChunks(std::string& file, const Frame& frame, int64_t gridWords)
{
    const auto add = [&](Chunk chunk, const std::string& content) {
        // The size before the content lets a reader step over a chunk. The end marker below has no
        // size.
        file.append(pack(chunk)).append(packSize(frame, content.size())).append(content);
    };

    file.append(Ovr::kChunkListLead, '\0');
    if (Ovr::hasGridWordCountChunk(frame.version))
        add(Chunk::GridWordCount, pack(gridWords));
    if (!frame.info.empty())
        add(Chunk::Info, withLength(frame.info));
    if (frame.writeRanges && gridWords > 0 && cellCount(frame.resolution) > 0)
        add(Chunk::ChannelRanges, channelRanges(frame));
    if (frame.particleLayout == ParticleLayout::Chunk && !frame.particleSystems.empty())
        add(Chunk::ParticleChannels, particleChunk(frame));
    if (frame.writeParticleDirectory) // Last, because it ends the list in the oldest versions.
        add(Chunk::ParticleDirectory, particleDirectory(frame));
    file += pack(Chunk::End);
}

} // namespace

// The reference is to the grid inside the frame, so changes made through it reach the file.
Grid& Frame::addGrid(GridChannels::Enum channel, std::vector<float> values, Coding coding)
{
    return grids.emplace_back(Grid{channel, std::move(values), coding});
}

// Calls `value` with x running fastest and z slowest. The resolution must be set beforehand, and
// if it changes later, checkLengths() rejects the grid.
Grid& Frame::addGrid(GridChannels::Enum channel, const std::function<float(int x, int y, int z)>& value, Coding coding)
{
    std::vector<float> values;
    values.reserve(cellCount(resolution));
    for (int z = 0; z < resolution.z; ++z)
        for (int y = 0; y < resolution.y; ++y)
            for (int x = 0; x < resolution.x; ++x)
                values.push_back(value(x, y, z));
    return addGrid(channel, std::move(values), coding);
}

// The number of positions becomes the system's count, against which checkLengths() measures its
// other channels. The result allows further add() calls to be chained.
ParticleSystem& Frame::addParticles(std::string name, const std::vector<KUtils::Vector>& positions,
                                    ParticleCompression method)
{
    ParticleSystem& system = particleSystems.emplace_back();
    system.name = std::move(name);
    system.count = int(positions.size());
    return system.add(ParticleChannels::Position, positions, method);
}

// Sets the transform so that the middle of the grid's floor lies at the origin. For 240 x 240 x
// 110 cells of size 0.5, the scale is 2 and the offset (119.5, 119.5, -0.5).
void Frame::standOnOrigin(float cellSize)
{
    // Cell centres have whole coordinates, so the grid's faces lie at -0.5 and n - 0.5.
    gridTransform = {KUtils::Matrix::diagonal(KUtils::Vector(1.0f / cellSize)),
                     {float(resolution.x - 1) / 2, float(resolution.y - 1) / 2, -0.5f}};
}

std::string encode(const Frame& frame)
{
    checkLengths(frame);
    const std::string grids = packedGrids(frame);

    std::string file(Ovr::kHeaderMagic);
    appendRecords(file, frame, grids);
    // Must be taken between the records and the chunks, as it marks where the chunk list starts.
    const size_t dataOffset = file.size();
    appendChunks(file, frame, int64_t(grids.size() / sizeof(int32_t)));
    // Read backwards from the end, the version comes before the offset, whose width depends on it.
    file.append(packSize(frame, dataOffset)).append(pack(frame.version)).append(Ovr::kTrailerMagic);
    return file;
}

void write(const std::string& path, const Frame& frame)
{
    // Encoding comes before opening, so a frame that fails its checks leaves an existing file
    // untouched.
    const std::string bytes = encode(frame);
    KUtils::FilePtr file(KUtils::fopenUtf8(path.c_str(), "wb"));
    // Buffered bytes may fail to reach the disk only on closing, so the result of fclose counts
    // too. release() gives up ownership first, which prevents a second close; after a short write,
    // FilePtr still closes the file.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace CacheWriter
