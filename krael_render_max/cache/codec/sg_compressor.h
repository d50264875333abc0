#pragma once

#include "cache/codec/block_encoder.h"
#include "cache/codec/byte_reader.h"
#include "cache/codec/sg_format.h"
#include "cdrutils/array.h"
#include "cdrutils/parallel.h"

#include <atomic>
#include <span>

namespace CDRUtils {

/// The codec for arrays of floats. The blocks of a stream are independent, and are dealt out to parallel jobs.
/// `Axes` is the number of axes along which values are predicted: 3 in the grids of old caches, otherwise 1.
///
/// An object serves any number of streams, one at a time. It takes no threads until it meets a multi-block stream.
///
/// Not final: the module that made a frame's decoder may not be the one that frees it, and only a call through the
/// table reaches the destructor of the module that listed the pass as live.
template <int Axes>
class SGCompressor : public CdrParallel {
public:
    /// One block to encode.
    struct Source {
        std::span<const float> values;
        SGEncoding encoding;
        BitWriter::Bytes bytes; ///< The result.
    };

    explicit SGCompressor(int requestedJobs = kDefaultThreadCount) : requestedJobs_(requestedJobs) {}

    /// Decodes a whole stream, which must hold exactly out.size() values. Never reads outside `stream`, whatever it
    /// holds. After a failure, which is logged, `out` is undefined.
    SGResult decompress(ByteSpan stream, std::span<float> out);

    /// Runs compressBlock() on each source.
    SGResult compress(std::span<Source> sources) requires(Axes == 1);

    void doParallelJob(Job& job) override;
    const char* getName() const override { return "SGCompressor"; }

private:
    /// One block to decode.
    struct Zone {
        ByteSpan body;
        std::span<float> out;
    };

    enum class Task { Encode = 0, Decode = 1 };

    SGResult locateZones(ByteReader stream, std::span<float> out);
    SGResult runTask(Task task);

    int requestedJobs_;
    std::atomic<SGResult> result_{SGResult::JobsNotRun};
    std::atomic<int> nextBlock_{0}; ///< Jobs take blocks as they come free: empty space decodes much faster than smoke.
    CdrArray<Zone> zones_;
    std::span<Source> sources_;
};

extern template class SGCompressor<1>;
extern template class SGCompressor<3>;

} // namespace CDRUtils
