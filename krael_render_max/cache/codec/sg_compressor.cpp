#include "cache/codec/sg_compressor.h"

#include "cache/codec/block_decoder.h"
#include "cdrutils/log.h"

#include <atomic>
#include <climits>
#include <cstring>

namespace CDRUtils {
namespace {

/// Where each block starts, in the stream or in the output.
class OffsetTable {
public:
    /// False unless the offsets ascend within [0, total).
    bool read(ByteReader& stream, int blockCount, int64_t total)
    {
        table_ = stream.rest().data();
        blockCount_ = blockCount;
        total_ = total;

        int32_t previous = 0;
        for (int32_t offset; blockCount-- > 0; previous = offset)
            if (!stream.read(offset) || offset < previous || offset >= total)
                return false;
        return true;
    }

    int64_t start(int block) const
    {
        if (block == blockCount_)
            return total_;
        int32_t offset;
        std::memcpy(&offset, table_ + block * sizeof offset, sizeof offset);
        return offset;
    }

    template <class T>
    std::span<T> partOf(std::span<T> whole, int block) const
    {
        return whole.subspan(start(block), start(block + 1) - start(block));
    }

private:
    const std::byte* table_ = nullptr;
    int blockCount_ = 0;
    int64_t total_ = 0;
};

/// Steps over the marker that opens each block of a multi-block stream.
template <class Zone>
void skipBlockMarker(Zone& zone)
{
    ByteReader bytes(zone.unread());
    SGMarker marker;
    const bool read = bytes.read(marker);
    if (read)
        zone.take(sizeof marker);
    if (!read || marker != SGMarker::SingleBlock)
        logMessage("[ERROR] No legacy markers for single threaded compression detected, during cache decompression!\n");
}

/// Integers of room that each job has for the blocks of a stream; a larger block grows its job's room.
constexpr int kPreparedIntegers = 100000;

/// Every body of the one-axis variant starts with its mode and its count of values.
int64_t blockValueCount(ByteReader body)
{
    SGBlockMode mode;
    int32_t count;
    return body.read(mode, count) && count >= 0 ? count : -1;
}

} // namespace

template <int Axes>
SGResult SGCompressor<Axes>::decompress(ByteSpan stream, std::span<float> out)
{
    streamFile = nullptr;
    streamCursor = stream.data();
    streamBytesRead = 0;

    ByteReader bytes(stream);
    if (SGMarker marker; bytes.read(marker)) {
        streamCursor = bytes.rest().data();
        streamBytesRead = sizeof marker;
        switch (marker) {
        case SGMarker::SingleBlock:
            return decodeSingleBlock(bytes, out);
        case SGMarker::MultiBlock:
        case SGMarker::MultiBlockAlternative:
            return decodeBlocks(bytes, out);
        }
    }
    logMessage("[ERROR] Unknown compressor version!\n");
    return SGResult::InvalidStream;
}

/// On the caller's thread, with the room of the first job: a single block is not worth waking the jobs.
template <int Axes>
SGResult SGCompressor<Axes>::decodeSingleBlock(ByteReader block, std::span<float> out)
{
    Zone zone;
    zone.cursor = block.rest().data();
    zone.byteLimit = std::ssize(block.rest());
    zone.values = out.data();
    zone.capacity = std::ssize(out);
    const SGResult decoded = prepareJobIntegers(std::max(jobCount, 1)) ? decodeBlock(zone, 0) : SGResult::OutOfMemory;
    jobIntegers.clear();
    return decoded;
}

template <int Axes>
SGResult SGCompressor<Axes>::decodeBlocks(ByteReader stream, std::span<float> out)
{
    initThreads(requestedJobs);
    SGResult decoded = prepareJobIntegers(jobCount) ? locateZones(stream, out) : SGResult::OutOfMemory;
    if (decoded == SGResult::Ok)
        decoded = runTask(Task::Decode);
    // A frame keeps its decoders for as long as it lives, and the room of a large block would stay with them.
    jobIntegers.clear();
    return decoded;
}

/// Each job's room is allocated anew for each stream.
template <int Axes>
bool SGCompressor<Axes>::prepareJobIntegers(int jobs)
{
    if (!jobIntegers.setExactSize(jobs))
        return false;
    for (JobIntegers& integers : jobIntegers) {
        integers.clear();
        if (!integers.reserve(kPreparedIntegers, true))
            return false;
    }
    return true;
}

template <int Axes>
SGResult SGCompressor<Axes>::compress(std::span<Source> sources) requires(Axes == 1)
{
    const auto blockCount = int(sources.size());
    if (std::ssize(sources) > INT_MAX || !zones.setExactSize(blockCount) || !blockOutputs.setExactSize(blockCount))
        return SGResult::OutOfMemory;
    for (int block = 0; block < blockCount; ++block) {
        const Source& source = sources[block];
        Zone& zone = zones[block];
        zone.output = &blockOutputs[block];
        zone.values = const_cast<float*>(source.values.data()); // Only read.
        zone.count = int32_t(source.values.size());
        zone.min = source.encoding.min;
        zone.max = source.encoding.max;
        zone.qualityBits = source.encoding.qualityBits;
        zone.step = source.encoding.step;
        zone.order = source.encoding.order;
    }

    initThreads(requestedJobs);
    const SGResult encoded = runTask(Task::Encode);
    for (int block = 0; block < blockCount; ++block)
        sources[block].bytes.swap(blockOutputs[block]);
    return encoded;
}

/// The blocks must tile the output: jobs would race on an overlap, and a gap would stay undefined.
template <int Axes>
SGResult SGCompressor<Axes>::locateZones(ByteReader stream, std::span<float> out)
{
    uint16_t blockCount = 0;
    stream.read(blockCount);
    const int64_t blockBytes = std::ssize(stream.rest()) - 2 * blockCount * int64_t(sizeof(int32_t));

    OffsetTable outOffsets;
    OffsetTable inOffsets;
    if (blockCount == 0 || !outOffsets.read(stream, blockCount, std::ssize(out)) ||
        !inOffsets.read(stream, blockCount, blockBytes) || outOffsets.start(0) != 0) {
        logMessage("[ERROR] Decompression aborted, because not all compression offsets are within the limits of "
                   "input/output buffers! \n");
        return SGResult::InvalidStream;
    }
    streamBytesRead += stream.rest().data() - streamCursor;
    streamCursor = stream.rest().data();

    if (!zones.setExactSize(blockCount))
        return SGResult::OutOfMemory;
    for (int block = 0; block < blockCount; ++block) {
        const ByteSpan bytes = inOffsets.partOf(stream.rest(), block);
        const std::span<float> values = outOffsets.partOf(out, block);
        Zone& zone = zones[block];
        zone.cursor = bytes.data();
        zone.bytesRead = 0;
        zone.byteLimit = std::ssize(bytes);
        zone.values = values.data();
        zone.capacity = std::ssize(values);
        skipBlockMarker(zone);
    }
    return SGResult::Ok;
}

template <int Axes>
SGResult SGCompressor<Axes>::runTask(Task task)
{
    std::atomic_ref(result).store(SGResult::JobsNotRun);
    run(int(task));
    const SGResult outcome = std::atomic_ref(result).load();
    // No job ran because the pass could not get its own memory.
    if (outcome == SGResult::JobsNotRun && abortFlag)
        return SGResult::OutOfMemory;
    return outcome;
}

template <int Axes>
SGResult SGCompressor<Axes>::decodeBlock(Zone& zone, int job)
{
    if (job < 0 || job >= jobIntegers.count())
        return SGResult::OutOfMemory; // Its room was never prepared.
    const ByteSpan unread = zone.unread();
    ByteReader block(unread);
    const SGResult decoded = decodeBlockBody<Axes>(block, zone.out(), jobIntegers[job]);
    zone.take(std::ssize(unread) - std::ssize(block.rest())); // The header; a bit stream is read by its decoder.
    return decoded;
}

template <int Axes>
void SGCompressor<Axes>::doParallelJob(Job& job)
{
    std::atomic_ref shared(result);
    // Only the first job to start finds 1; a failure that another has stored stays.
    SGResult notRun = SGResult::JobsNotRun;
    shared.compare_exchange_strong(notRun, SGResult::Ok);

    const bool decoding = Task(job.param) == Task::Decode;
    // Zones in a fixed turn rather than dealt out as they come free, which balanced a busy machine a little better:
    // the fields have no room for a counter, and another module's set-up would not reset one.
    const int stride = std::max(jobCount, 1);
    for (int i = job.index; i < zones.count(); i += stride) {
        Zone& zone = zones[i];
        const SGResult done =
            decoding ? decodeBlock(zone, job.index)
                     : compressBlock({zone.values, size_t(zone.count)}, zone.encoding(), *zone.output, zone.integers);
        if (done != SGResult::Ok)
            shared.exchange(done);
        if (shared.load(std::memory_order_relaxed) != SGResult::Ok)
            break; // After the zone, as in every module's jobs: a failure stops the others once their current one ends.
    }
}

int64_t declaredValueCount(ByteSpan stream)
{
    ByteReader bytes(stream);
    SGMarker marker;
    if (!bytes.read(marker))
        return -1;
    if (marker == SGMarker::SingleBlock)
        return blockValueCount(bytes);
    uint16_t blockCount = 0;
    if ((marker != SGMarker::MultiBlock && marker != SGMarker::MultiBlockAlternative) || !bytes.read(blockCount) ||
        blockCount == 0)
        return -1;

    // The last block runs from its first value to the end of the output.
    const size_t tableBytes = 2 * size_t(blockCount) * sizeof(int32_t);
    const ByteSpan tables = bytes.rest();
    if (tables.size() < tableBytes)
        return -1;
    int32_t lastStart;
    int32_t lastOffset;
    std::memcpy(&lastStart, tables.data() + (blockCount - 1) * sizeof(int32_t), sizeof lastStart);
    std::memcpy(&lastOffset, tables.data() + (2 * blockCount - 1) * sizeof(int32_t), sizeof lastOffset);
    const ByteSpan blocks = tables.subspan(tableBytes);
    if (lastStart < 0 || lastOffset < 0 || size_t(lastOffset) >= blocks.size())
        return -1;

    ByteReader last(blocks.subspan(lastOffset));
    const int64_t lastCount = last.read(marker) ? blockValueCount(last) : -1;
    return lastCount < 0 ? -1 : lastStart + lastCount;
}

template class SGCompressor<1>;
template class SGCompressor<3>;

} // namespace CDRUtils
