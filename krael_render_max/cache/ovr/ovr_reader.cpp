/*
 * Reads a file from both ends: first the trailer, then the chunk list that its data offset points
 * to, and last the header records from the file's start. The version in the trailer sets the width
 * of the offset and of the chunk sizes, so it must be read before them. The chunks leave behind
 * what the records depend on: whether a particle directory was seen and, from version 6, the word
 * count of the grids. A failed read or check throws, and by then the frame may be partly filled.
 */
#include "cache/ovr/ovr_reader.h"

#include "cache/frame_data.h"
#include "cache/ovr/ovr_particles.h"
#include "cdrutils/log.h"

#include <algorithm>

// Many messages are only a number, and some repeat that of another field. They stay as logs have always shown them.

namespace Ovr {

Reader::Reader(std::FILE* file, CindraFrameData& frame)
    : stream_(file), frame_(frame), headerOnly_(frame.flags.has(FrameFlag::HeaderOnly))
{}

ImportResult Reader::readFrame()
{
    // A file shorter than the magic gives a negative position, which throws here instead of
    // returning NoTrailer.
    stream_.seekOrThrow(stream_.size() - std::ssize(kTrailerMagic), "Failed while seeking to ovro2 magic!\n");
    if (!readMagic(kTrailerMagic, "Failed reading ovro2 magic!\n")) {
        CDRUtils::logMessage("Failed reading the ovro2 file footer!\n"
                             "The file is damaged, incomplete or in unsupported file format.\n"
                             "If the file was saved by Cindra FX 2.2 or older, please simulate the scene again, but "
                             "note that the results may differ.\n");
        return ImportResult::NoTrailer;
    }
    const int64_t dataOffset = readVersionAndDataOffset();
    // Only a negative 32-bit offset ends here. A negative 64-bit one goes on to the seek in
    // readChunks, which throws.
    if (dataOffset < 0 && !hasWideOffsets(frame_.version))
        return ImportResult::CannotOpen;

    readChunks(dataOffset); // First, because newer files keep the size of the grids in a chunk.

    stream_.seekOrThrow(0);
    require(readMagic(kHeaderMagic), "[ERROR] No ovro header!\n");
    while (readRecord())
        stream_.pollAbort();
    return ImportResult::Ok;
}

bool Reader::readMagic(std::string_view magic, const char* message)
{
    // Sized for the longer of the two magics. Nothing checks the length, so a longer magic would
    // need a larger buffer.
    char found[kTrailerMagic.size()];
    stream_.readOrThrow(found, magic.size(), message);
    return std::string_view(found, magic.size()) == magic;
}

int64_t Reader::readSize(const char* message)
{
    return hasWideOffsets(frame_.version) ? stream_.read<int64_t>(message) : stream_.read<int32_t>(message);
}

int64_t Reader::readVersionAndDataOffset()
{
    // The tail is laid out as offset, version, magic, and is located from the end backwards. With
    // a four-byte version in a file of 1000 bytes, the magic is at 992, the version at 988, and
    // the offset at 980 if wide or 984 if narrow.
    const int64_t versionPosition = stream_.size() - std::ssize(kTrailerMagic) - int64_t(sizeof frame_.version);
    stream_.seekOrThrow(versionPosition, "Failed to seek to ovro2 version!\n");
    stream_.readInto(frame_.version, "Failed reading ovro2 version!\n");

    const int64_t offsetBytes = hasWideOffsets(frame_.version) ? sizeof(int64_t) : sizeof(int32_t);
    stream_.seekOrThrow(versionPosition - offsetBytes, "Failed seeking to marker chunk!\n");
    return readSize("Failed reading ovro2 data offset!\n");
}

void Reader::readChunks(int64_t dataOffset)
{
    constexpr const char* kNoChunk = "Failed reading chunk id!\n";
    stream_.seekOrThrow(dataOffset, kNoChunk);
    stream_.skip(kChunkListLead, kNoChunk);

    // Before version 3 the directory is the last chunk read, and no end marker is needed after it.
    // In later versions only the marker ends the list, and running out of file throws.
    while (!(hasDirectory_ && endsChunksAtDirectory(frame_.version))) {
        stream_.pollAbort();
        const auto chunk = stream_.read<Chunk>(kNoChunk);
        // Tested before the size is read, since none is expected after the marker.
        if (chunk == Chunk::End)
            return;
        readChunk(chunk, readSize("Failed reading chunk size!\n"));
    }
}

/// The size serves only to skip a chunk. One that is read ends where its fields do.
void Reader::readChunk(Chunk chunk, int64_t size)
{
    switch (chunk) {
    case Chunk::ParticleDirectory:
        hasDirectory_ = true;
        return readParticleDirectory(stream_, frame_);
    case Chunk::Info:
        return stream_.readString(frame_.infoString);
    case Chunk::ParticleChannels:
        return headerOnly_ ? stream_.skip(size) : readParticleChannels(stream_, frame_);
    case Chunk::ChannelRanges:
        return readChannelRanges();
    case Chunk::IndexedValues:
        return readIndexedValues();
    case Chunk::HostData:
        return stream_.readInto(frame_.chunk1005Data);
    case Chunk::GridWordCount:
        return stream_.readInto(frame_.packedGridDataSzInts);
    default:
        return stream_.skip(size);
    }
}

void Reader::readChannelRanges()
{
    struct Entry {
        int32_t channel;
        float min;
        float max;
    };

    for (int entries = stream_.readCount(sizeof(Entry)); entries > 0; --entries) {
        stream_.pollAbort();
        const auto entry = stream_.read<Entry>();
        // No early exit on a match, because several channels may have the same source and each
        // then takes the range.
        for (int channel = 0; channel < GridChannels::kCount; ++channel) {
            if (entry.channel != GridChannels::ChNone && frame_.sourceChannel(channel) == entry.channel) {
                frame_.channels[channel].min = entry.min;
                frame_.channels[channel].max = entry.max;
            }
        }
    }
}

void Reader::readIndexedValues()
{
    // An entry takes 12 bytes in the file. Its fields are read one by one, as a struct of them
    // would be padded to 16.
    for (int entries = stream_.readCount(sizeof(int32_t) + sizeof(int64_t)); entries > 0; --entries) {
        stream_.pollAbort();
        const auto index = stream_.read<uint32_t>();
        const auto value = stream_.read<int64_t>();
        // A negative index turns into a large unsigned one and is dropped like any other beyond
        // the table. The value has been read by then, so the next entry still starts in the right
        // place.
        if (index < frame_.chunkValues.size())
            frame_.chunkValues[index] = value;
    }
}

bool Reader::readRecord()
{
    switch (const auto type = stream_.read<Record>("0\n")) {
    case Record::ChannelFlags:
        stream_.readInto(frame_.channelFlags, "1\n");
        frame_.flags.set(FrameFlag::HighChannelBit, frame_.channelFlags & GridChannels::kHighChannelFlag);
        return true;
    case Record::GridTransform:
        stream_.readInto(frame_.gridTransform, "2\n");
        return true;
    case Record::Grids:
        readGrids();
        return true;
    case Record::FrameNumber:
        stream_.readInto(frame_.frameNumber, "4\n");
        return true;
    case Record::VelocityScale:
        stream_.readInto(frame_.velocityScale, "7\n");
        return true;
    case Record::FirstExtraTransform:
        stream_.readInto(frame_.extraTransforms[0], "6\n");
        return true;
    case Record::FloatParticles:
    case Record::CompressedParticles:
        // Passes on whether the bounds are known already, then marks them as known. Without a
        // directory, only the first particle record therefore computes them.
        readParticleRecord(stream_, frame_, type, std::exchange(hasDirectory_, true));
        return true;
    case Record::FloatTime:
        frame_.params.time = stream_.read<float>("20\n");
        return true;
    case Record::Step:
        stream_.readInto(frame_.params.stepNumber, "21\n");
        stream_.readInto(frame_.record9Float, "22\n");
        return true;
    case Record::Times:
        stream_.readInto(frame_.params.time, "24\n");
        stream_.readInto(frame_.params.secondaryTime, "25\n");
        return true;
    case Record::ExtraTransforms:
        stream_.readInto(frame_.extraTransforms, "11\n");
        stream_.readInto(frame_.params.transformData, "x111\n");
        return true;
    case Record::Params:
        readParams();
        return true;
    default:
        // A record has no size in front of it, so one of unknown type could not be skipped.
        return false;
    }
}

void Reader::readGrids()
{
    const auto resolution = stream_.read<CDRUtils::Vec3i>("3\n");
    require(checkedVoxelCount(resolution) >= 0);
    frame_.resolution = resolution;

    // Read in every version, even when the chunk's count replaces it, to reach the words that
    // follow.
    const auto narrowCount = stream_.read<int32_t>("Failed reading packedGridDataSzInts!\n");
    const int64_t words = hasGridWordCountChunk(frame_.version) ? frame_.packedGridDataSzInts : narrowCount;
    require(words >= 0, "ImportOvr bad packedGridDataSzInts!\n");
    // Also keeps the multiplication below from overflowing, as the words must fit in the rest of
    // the file.
    stream_.requireRoom(words, sizeof(int32_t), "x41\n");
    const int64_t bytes = words * int64_t(sizeof(int32_t));

    frame_.freePackedGridData();
    frame_.packedGridDataSzInts = words;
    // A header-only frame keeps the word count but gets no data.
    if (headerOnly_ || words == 0)
        return stream_.skip(bytes, "x41\n");

    stream_.spendMemory(words, sizeof(int32_t), "x41\n");
    frame_.packedGridData.reset(KUtils::allocElements<int32_t>(words));
    require(frame_.packedGridData != nullptr);
    stream_.readOrThrow(frame_.packedGridData.get(), bytes, "x41\n");
}

/// Other versions of the simulator save blocks of other sizes.
void Reader::readParams()
{
    const auto size = stream_.read<int32_t>("12\n");
    require(size >= 0);
    // If the struct had 100 bytes, a block of 120 would fill it and have 20 skipped, while a block
    // of 80 would leave the last 20 bytes of the struct as they were.
    const int known = std::min(size, int(sizeof frame_.params));
    stream_.readOrThrow(&frame_.params, known, "x121\n");
    stream_.skip(size - known);
}

} // namespace Ovr
