#include "cache/codec/sg_compressor.h"

#include "cache/codec/block_decoder.h"
#include "cdrutils/log.h"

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

ByteSpan skipBlockMarker(ByteSpan block)
{
    ByteReader bytes(block);
    if (SGMarker marker; !bytes.read(marker) || marker != SGMarker::SingleBlock)
        logMessage("[ERROR] No legacy markers for single threaded compression detected, during cache decompression!\n");
    return bytes.rest();
}

} // namespace

template <int Axes>
SGResult SGCompressor<Axes>::decompress(ByteSpan stream, std::span<float> out)
{
    ByteReader bytes(stream);
    if (SGMarker marker; bytes.read(marker)) {
        switch (marker) {
        case SGMarker::SingleBlock:
            return decodeBlock<Axes>(bytes.rest(), out);
        case SGMarker::MultiBlock:
        case SGMarker::MultiBlockAlternative:
            const SGResult located = locateZones(bytes, out);
            return located == SGResult::Ok ? runTask(Task::Decode) : located;
        }
    }
    logMessage("[ERROR] Unknown compressor version!\n");
    return SGResult::InvalidStream;
}

template <int Axes>
SGResult SGCompressor<Axes>::compress(std::span<Source> sources) requires(Axes == 1)
{
    sources_ = sources;
    return runTask(Task::Encode);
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

    if (!zones_.setExactSize(blockCount))
        return SGResult::OutOfMemory;
    for (int block = 0; block < blockCount; ++block)
        zones_[block] = {skipBlockMarker(inOffsets.partOf(stream.rest(), block)), outOffsets.partOf(out, block)};
    return SGResult::Ok;
}

template <int Axes>
SGResult SGCompressor<Axes>::runTask(Task task)
{
    result_ = SGResult::JobsNotRun;
    nextBlock_ = 0;
    initThreads(requestedJobs_);
    run(int(task));
    // No job ran because the pass could not get its own memory.
    if (result_ == SGResult::JobsNotRun && abortFlag)
        return SGResult::OutOfMemory;
    return result_;
}

template <int Axes>
void SGCompressor<Axes>::doParallelJob(Job& job)
{
    SGResult notRun = SGResult::JobsNotRun;
    result_.compare_exchange_strong(notRun, SGResult::Ok);

    const bool decoding = Task(job.param) == Task::Decode;
    const int blockCount = decoding ? zones_.count() : int(sources_.size());
    for (int i = nextBlock_++; i < blockCount && result_ == SGResult::Ok; i = nextBlock_++) {
        const SGResult result = decoding ? decodeBlock<Axes>(zones_[i].body, zones_[i].out)
                                         : compressBlock(sources_[i].values, sources_[i].encoding, sources_[i].bytes);
        if (result != SGResult::Ok)
            result_ = result;
    }
}

template class SGCompressor<1>;
template class SGCompressor<3>;

} // namespace CDRUtils
