#pragma once

// The constants of .ovr files. docs/ovr-format.md has the layout.

#include <climits>
#include <cstdint>
#include <string_view>

namespace Ovr {

inline constexpr std::string_view kHeaderMagic = "OVRO";
inline constexpr std::string_view kTrailerMagic = "OVRO2CDR";

/// The chunks begin this far after the trailer's data offset.
inline constexpr int kChunkListLead = 4;

enum class Chunk : int32_t {
    ParticleDirectory = 1000,
    Info = 1001,
    ParticleChannels = 1002,
    ChannelRanges = 1003,
    IndexedValues = 1004,
    HostData = 1005,
    GridWordCount = 1006,
    End = 9999999,
};

/// Any other value ends the header records.
enum class Record : int32_t {
    End = 0,
    ChannelFlags = 1,
    GridTransform = 2,
    Grids = 3,
    FrameNumber = 4,
    VelocityScale = 5,
    FirstExtraTransform = 6,
    FloatParticles = 7,
    FloatTime = 8,
    Step = 9,
    Times = 10,
    ExtraTransforms = 11,
    Params = 12,
    CompressedParticles = 13,
};

/// What may follow each system of a particle record.
enum class SubRecord : int32_t {
    End = 0,
    SystemValue = 1,
    Ids = 2,
    SystemData = 3,
};

/// Each system of a particle record has this many channel offsets, most of them kAbsentChannel.
inline constexpr int kChannelOffsetCount = 32;
inline constexpr int32_t kAbsentChannel = -1;

constexpr bool endsChunksAtDirectory(int32_t version)
{
    return version < 3;
}

/// Whether the data offset and the chunks' sizes have 64 bits instead of 32.
constexpr bool hasWideOffsets(int32_t version)
{
    return version >= 4;
}

/// Older grids are predicted along three axes. INT_MAX is the version of a frame that no file was read into.
constexpr bool hasOneAxisGrids(int32_t version)
{
    return version >= 5 && version != INT_MAX;
}

/// Whether Chunk::GridWordCount overrides the 32-bit count in Record::Grids.
constexpr bool hasGridWordCountChunk(int32_t version)
{
    return version >= 6;
}

} // namespace Ovr
