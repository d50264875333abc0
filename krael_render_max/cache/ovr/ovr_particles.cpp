#include "cache/ovr/ovr_particles.h"

#include "cache/codec/particle_decoder.h"
#include "cache/codec/symbol_decoder.h"
#include "cache/frame_data.h"
#include "cache/particle_bounds.h"
#include "cdrutils/log.h"

#include <algorithm>
#include <new>

using CDRUtils::SGResult;

namespace Ovr {
namespace {

// The least bytes that one particle system takes in each part of the file that lists them. A system in memory is far
// larger, so a count must also fit in what the file may cost in memory.
constexpr size_t kLeastNameBytes = sizeof(int32_t); // An empty name is its length alone.
constexpr size_t kDirectoryEntryBytes = kLeastNameBytes + sizeof(int32_t) + sizeof(CindraFramePartSys::channelMask) +
                                        sizeof(CindraFramePartSys::systemValue);
/// Then the channel count, which may be 0.
constexpr size_t kLeastChannelsEntryBytes = kLeastNameBytes + sizeof(CindraFramePartSys::systemValue) +
                                            sizeof(int32_t) + sizeof(CindraFramePartSys::systemData) + sizeof(int32_t);
/// Then the sub-records, of which the end marker at least.
constexpr size_t kLeastRecordEntryBytes =
    kLeastNameBytes + sizeof(int32_t) + kChannelOffsetCount * sizeof(int32_t) + sizeof(SubRecord);

/// Keeps the systems that the frame has already, unless `replaces`.
void readSystemCount(Stream& stream, CindraFrameData& frame, size_t leastEntryBytes, const char* message = nullptr,
                     bool replaces = false)
{
    const int32_t count = stream.readCount(leastEntryBytes, message);
    // The systems held already were counted as they were read, and the lists of a file describe the same systems.
    stream.spendMemory(std::max<int64_t>(count - frame.particleSystems.count(), 0), sizeof(CindraFramePartSys),
                       message);
    if (replaces)
        frame.particleSystems.clear();
    require(frame.particleSystems.setExactSize(count));
}

/// The most that deflate makes of one byte.
constexpr int64_t kMostInflatedPerByte = 1032;
/// Each ID takes two symbols, and a code of at least one bit unless the symbols are all alike.
constexpr int64_t kMostIdsPerByte = 4;

/// Whether a channel's stored bytes could decode to all of its values. Values that they could are what the file
/// holds, however well they compress.
bool bytesHoldValues(ParticleCompression method, CDRUtils::ByteSpan bytes, int64_t valueBytes)
{
    switch (method) {
    case ParticleCompression::Stored:
        return valueBytes <= std::ssize(bytes);
    case ParticleCompression::Zip:
    case ParticleCompression::ZipBitPlanes:
        return valueBytes / kMostInflatedPerByte <= std::ssize(bytes);
    case ParticleCompression::SGInterleaved:
    case ParticleCompression::SGPlanar:
        return CDRUtils::declaredValueCount(bytes) == valueBytes / int64_t(sizeof(float));
    }
    return true; // A channel of another method is never decoded.
}

/// Counts the values of a channel, and the scratch copy that decoding some of them takes, as spent, unless the stored
/// bytes could decode to them. Only values that the file cannot hold must fit in what it may cost.
void spendChannelMemory(Stream& stream, const CindraFramePartSys& system, int channel, bool decodesThroughScratch,
                        bool heldByFile = false)
{
    if (!heldByFile)
        stream.spendMemory(system.channelBytes(channel), decodesThroughScratch ? 2 : 1);
}

/// The file's size says nothing about this number: a few bytes can hold any number of equal values.
void readParticleCount(Stream& stream, CindraFramePartSys& system, const char* message = nullptr)
{
    const auto count = stream.read<int32_t>(message);
    require(count >= 0);
    system.setCount(count);
}

void markIfPresent(CindraFramePartSys& system, int channel)
{
    if (system.hasChannel(channel))
        system.channelMask |= 1u << channel;
}

void requireDecoded(SGResult result)
{
    if (result == SGResult::OutOfMemory)
        throw std::bad_alloc();
    require(result == SGResult::Ok);
}

void readCompressedChannel(Stream& stream, CindraFramePartSys& system)
{
    const auto channel = stream.read<int32_t>();
    const auto method = stream.read<ParticleCompression>();
    const auto bytes = stream.read<int32_t>();
    if (!ParticleChannels::isValid(channel))
        return stream.skip(bytes);

    auto& record = system.channelRecords[channel];
    record.method = method;
    stream.readArray(record.compressed, bytes);
    // The values take their memory later, when the channel is first used.
    spendChannelMemory(
        stream, system, channel, method == ParticleCompression::SGPlanar || method == ParticleCompression::ZipBitPlanes,
        bytesHoldValues(method, std::as_bytes(std::span(record.compressed)), system.channelBytes(channel)));
    markIfPresent(system, channel);
}

/// `data` runs from the channel's offset to the end of the record's words.
void loadChannel(Stream& stream, CindraFramePartSys& system, int channel, Record type, CDRUtils::ByteSpan data)
{
    const auto bytes = size_t(system.channelBytes(channel));
    if (bytes == 0)
        return;

    // Plain floats are copied from the record's words, so that each copy counts.
    spendChannelMemory(
        stream, system, channel, type == Record::CompressedParticles && channelComponentCount(channel) > 1,
        type == Record::CompressedParticles && bytesHoldValues(ParticleCompression::SGPlanar, data, int64_t(bytes)));
    if (type == Record::FloatParticles) {
        require(bytes <= data.size() && system.setChannelData(channel, data.data(), bytes));
    } else {
        CDRUtils::SGCompressor<1>* compressor = system.getCompressor(channel);
        auto* values = static_cast<float*>(system.allocChannel(channel));
        require(compressor && values);
        requireDecoded(
            decodePlanarChannel(*compressor, data, channelComponentCount(channel), {values, bytes / sizeof(float)}));
    }
    markIfPresent(system, channel);
}

void loadChannels(Stream& stream, CindraFramePartSys& system, Record type, std::span<const int32_t> offsets,
                  std::span<const int32_t> words)
{
    for (int channel = 0; channel < ParticleChannels::kCount; ++channel) {
        const int32_t offset = offsets[channel];
        if (offset == kAbsentChannel)
            continue;
        require(offset >= 0 && offset <= std::ssize(words));
        loadChannel(stream, system, channel, type, std::as_bytes(words.subspan(offset)));
    }
}

void widenParticleBounds(CindraFrameData& frame, CindraFramePartSys& system)
{
    const auto* positions = static_cast<const KUtils::Vector*>(system.getChannelData(ParticleChannels::Position, true));
    if (!positions)
        return;

    int rejected = 0;
    require(frame.bboxJob || CDRUtils::newObject(frame.bboxJob));
    require(frame.bboxJob->widen(frame.particleBounds, {positions, size_t(system.count)}, rejected));
    if (rejected > 0)
        CDRUtils::logMessage("#bad particles found in group %s, count:%d\n", system.getName(), rejected);
}

/// Each ID is stored as its difference from the one before, in two symbols.
void decodeIds(CindraFramePartSys& system, CDRUtils::ByteSpan stream)
{
    CDRUtils::SGDecoder decoder;
    requireDecoded(decoder.InitDecoder(stream));
    auto* ids = static_cast<int64_t*>(system.allocChannel(ParticleChannels::Id));
    require(ids != nullptr);

    uint64_t id = 0;
    bool ascending = true;
    for (int i = 0; i < system.count; ++i) {
        const auto low = uint32_t(decoder.decodeSymbol());
        const int32_t high = decoder.decodeSymbol();
        require(!decoder.overran());
        ascending = ascending && high >= 0;
        id += uint64_t(high) << 32 | low;
        ids[i] = int64_t(id);
    }
    markIfPresent(system, ParticleChannels::Id);
    require(ascending || system.buildIdOrder());
}

void readIds(Stream& stream, CindraFramePartSys& system, bool headerOnly)
{
    const auto byteCount = stream.read<int32_t>("16\n");
    if (headerOnly)
        return stream.skip(byteCount, "x162\n");

    CDRUtils::CdrArray<std::byte, long long> bytes;
    stream.readArray(bytes, byteCount, "x161\n");
    if (system.count > 0) {
        spendChannelMemory(stream, system, ParticleChannels::Id, false,
                           system.count / kMostIdsPerByte <= bytes.count());
        decodeIds(system, bytes);
    }
}

void readSubRecords(Stream& stream, CindraFramePartSys& system, bool headerOnly)
{
    for (;; stream.pollAbort()) {
        switch (stream.read<SubRecord>("14\n")) {
        case SubRecord::End:
            return;
        case SubRecord::SystemValue:
            stream.readInto(system.systemValue, "15\n");
            break;
        case SubRecord::Ids:
            readIds(stream, system, headerOnly);
            break;
        case SubRecord::SystemData:
            stream.readInto(system.systemData, "18\n");
            break;
        default:
            fail("[ERROR] Unknown data chunk!\n");
        }
    }
}

} // namespace

void readParticleDirectory(Stream& stream, CindraFrameData& frame)
{
    readSystemCount(stream, frame, kDirectoryEntryBytes);
    for (CindraFramePartSys& system : frame.particleSystems) {
        stream.pollAbort();
        stream.readString(system.name);
        readParticleCount(stream, system);
        stream.readInto(system.channelMask);
        stream.readInto(system.systemValue);
    }
    stream.readInto(frame.particleBounds);
    stream.read<int32_t>(); // Of no known meaning.
}

void readParticleChannels(Stream& stream, CindraFrameData& frame)
{
    readSystemCount(stream, frame, kLeastChannelsEntryBytes, nullptr, true);
    for (CindraFramePartSys& system : frame.particleSystems) {
        stream.pollAbort();
        stream.readString(system.name);
        stream.readInto(system.systemValue);
        readParticleCount(stream, system);
        stream.readInto(system.systemData);
        for (int channels = stream.readCount(3 * sizeof(int32_t)); channels > 0; --channels) {
            stream.pollAbort();
            readCompressedChannel(stream, system);
        }
    }
}

void readParticleRecord(Stream& stream, CindraFrameData& frame, Record type, bool hasDirectory)
{
    const bool headerOnly = frame.flags.has(FrameFlag::HeaderOnly);
    const bool loadData = !headerOnly || !hasDirectory;

    const auto wordCount = stream.read<int32_t>("9\n");
    const char* const wordsMessage = type == Record::FloatParticles ? "x91\n" : "13\n";
    CDRUtils::CdrArray<int32_t, long long> words;
    if (loadData)
        stream.readArray(words, wordCount, wordsMessage);
    else
        stream.skip(wordCount * int64_t(sizeof(int32_t)), wordsMessage);

    readSystemCount(stream, frame, kLeastRecordEntryBytes, "11\n");
    for (CindraFramePartSys& system : frame.particleSystems) {
        stream.pollAbort();
        stream.readString(system.name);
        readParticleCount(stream, system, "12\n");
        const auto offsets = stream.read<std::array<int32_t, kChannelOffsetCount>>("13\n");
        if (loadData)
            loadChannels(stream, system, type, offsets, words);
        if (!hasDirectory)
            widenParticleBounds(frame, system);
        readSubRecords(stream, system, headerOnly);
    }
}

} // namespace Ovr
