#pragma once

#include "cache/codec/block_encoder.h"
#include "cache/codec/byte_reader.h"
#include "cache/codec/sg_format.h"
#include "cdrutils/array.h"
#include "cdrutils/parallel.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <span>

namespace CDRUtils {

/// The codec for arrays of floats. The blocks of a stream are independent, and are dealt out to parallel jobs.
/// `Axes` is the number of axes along which values are predicted: 3 in the grids of old caches, otherwise 1.
///
/// An object serves any number of streams, one at a time. It takes no threads until it meets a multi-block stream.
///
/// The main plug-in and the bridge construct, run and delete each other's decoders (those of a shared frame), each
/// with its own copy of decompress() but with the jobs of the module that made the object. So the fields below keep
/// their order and widths, the jobs find all they need in them, and nothing may be added. Not final: only a call
/// through the table reaches the destructor of the module that listed the pass as live.
/// The number of values that a stream of the one-axis variant says it holds, read from its headers alone; -1 when they
/// are damaged. A stream decodes only into exactly that many, which a few bytes can hold when the values are equal.
std::int64_t declaredValueCount(ByteSpan stream);

template <int Axes>
class SGCompressor : public CdrParallel {
public:
    using OutputBytes = CdrArray<char, long long, 0, 1>;
    using JobIntegers = CdrArray<int, int, 0, 1>;

    /// One block of a stream. Decoding reads it from `cursor` on, `byteLimit - bytesRead` bytes at most, into the
    /// `capacity` floats at `values`; encoding reads the `count` floats at `values` into `output`.
    struct Zone {
        OutputBytes* output = nullptr;           ///< The encoder's result, not owned.
        CdrArray<int, long long, 0, 1> integers; ///< The encoder's work.
        const std::byte* cursor = nullptr;       ///< The next byte of the block.
        std::FILE* file = nullptr;               ///< Always null: blocks are read from memory.
        float* values = nullptr;                 ///< The decoder's output, the encoder's input.
        std::int32_t count = 0;                  ///< Values to encode.
        float min = FLT_MAX;                     ///< The encoder's range; not set while FLT_MAX, -FLT_MAX.
        float max = -FLT_MAX;
        std::int32_t qualityBits = SGEncoding::kLosslessBits;
        float step = 1.0f;
        std::int32_t order = 1;
        std::int64_t bytesRead = 0; ///< Of the block, its marker included.
        std::int64_t byteLimit = 0; ///< The size of the block.
        std::int64_t capacity = 0;  ///< Of `values`, in floats.

        ByteSpan unread() const { return {cursor, size_t(std::max<std::int64_t>(byteLimit - bytesRead, 0))}; }
        void take(std::int64_t bytes)
        {
            cursor += bytes;
            bytesRead += bytes;
        }
        std::span<float> out() const { return {values, size_t(capacity)}; }
        SGEncoding encoding() const { return {qualityBits, step, order, min, max}; }
    };

    /// One block to encode.
    struct Source {
        std::span<const float> values;
        SGEncoding encoding;
        BitWriter::Bytes bytes; ///< The result.
    };

    explicit SGCompressor(int requestedJobs = kDefaultThreadCount) : requestedJobs(requestedJobs) {}

    /// Decodes a whole stream, which must hold exactly out.size() values. Never reads outside `stream`, whatever it
    /// holds. After a failure, which is logged, `out` is undefined.
    SGResult decompress(ByteSpan stream, std::span<float> out);

    /// Runs compressBlock() on each source.
    SGResult compress(std::span<Source> sources) requires(Axes == 1);

    /// Decodes one zone with the integers of job number `job`.
    SGResult decodeBlock(Zone& zone, int job);

    /// Job j of J takes zones j, j + J, j + 2J ... and, after each, stops once any zone has failed.
    void doParallelJob(Job& job) override;
    const char* getName() const override { return "SGCompressor"; }

    // Another module's decompress() sets up and reads all that follows, and its jobs decode from it alone.

    /// 1 until a job has started, then 0 until a zone fails with its own code. The jobs share it: access it only
    /// through std::atomic_ref.
    SGResult result = SGResult::JobsNotRun;
    std::int32_t requestedJobs;      ///< For initThreads(): kDefaultThreadCount is one job per pooled thread.
    void* jobArguments[2] = {};      ///< Always null: further arguments for preparing the jobs, which none need.
    std::FILE* streamFile = nullptr; ///< Always null: streams are read from memory.
    const std::byte* streamCursor = nullptr; ///< Behind the stream's header once its zones are set up.
    std::int64_t streamBytesRead = 0;        ///< Of the stream's header.
    CdrArray<Zone> zones;                    ///< Those of the last stream.
    CdrArray<OutputBytes> blockOutputs;      ///< The encoder's, one for each zone.
    CdrArray<JobIntegers> jobIntegers;       ///< One for each job, while a stream is being decoded.

private:
    enum class Task { Encode = 0, Decode = 1 };

    SGResult decodeSingleBlock(ByteReader block, std::span<float> out);
    SGResult decodeBlocks(ByteReader stream, std::span<float> out);
    SGResult locateZones(ByteReader stream, std::span<float> out);
    bool prepareJobIntegers(int jobs);
    SGResult runTask(Task task);
};

extern template class SGCompressor<1>;
extern template class SGCompressor<3>;

} // namespace CDRUtils
