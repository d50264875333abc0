// Getting a grid from a cache file into memory.

#include "bench/harness.h"
#include "cache/codec/sg_compressor.h"
#include "cache/codec/zip.h"
#include "cache/frame_data.h"
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/streams.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using namespace GridChannels;

// At 256 the grid holds 16,777,216 floats, which is 64 MB.
constexpr int kSize = 256;
constexpr CacheWriter::Coding kSingleBlock{.qualityBits = 12};
constexpr CacheWriter::Coding kManyBlocks{.qualityBits = 12, .blocks = 64};

/// A billowing ball that leaves 70 % of the grid empty.
float smokeAt(int x, int y, int z)
{
    // Maps the cell indices 0 to 255 to -1 up to 0.992, with cell 128 at 0.
    const KUtils::Vector p = CDRUtils::Vec3i{x, y, z}.toVector() * (2.0f / kSize) - KUtils::Vector(1.0f);
    const float billows = std::sin(17 * p.x + 3 * std::sin(11 * p.y)) * std::sin(13 * p.y + 2 * std::cos(19 * p.z)) *
                          std::sin(15 * p.z + 7 * p.x);
    // The billows stay within -1 and 1, so their factor runs from 0.2 to 1.8 and cannot empty a
    // cell. What empties cells is the clamp beyond a radius of sqrt(0.69) = 0.83: that ball fills
    // 2.4 of the cube's volume of 8, or 30 %.
    return std::max(0.0f, 1.0f - p.lengthSqr() / 0.69f) * (1.0f + 0.8f * billows);
}

std::vector<float> smokeGrid()
{
    // The frame is a temporary, so its values are moved out rather than copied.
    return std::move(CacheWriter::Frame({kSize, kSize, kSize}).addGrid(ChSmoke, smokeAt).values);
}

void check(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("the grid did not load");
}

/// Seconds to decode `stream` into `values`.
double timeDecoding(const std::string& stream, std::vector<float>& values, int threads)
{
    CDRUtils::SGCompressor<1> compressor(threads);
    return Bench::time(
        [&] { check(compressor.decompress(std::as_bytes(std::span(stream)), values) == CDRUtils::SGResult::Ok); });
}

Bench::Result decode()
{
    std::vector<float> values = smokeGrid();
    const std::string stream = encodeFloats(values, kSingleBlock);
    // This has to come before the zipping below, because it replaces the smooth values by the
    // decoded ones.
    const double ours = timeDecoding(stream, values, 1);

    // The decoded floats: quantised as they are, they deflate better and inflate faster than the originals.
    const std::string zipped = CacheWriter::deflateZip(CacheWriter::packAll(values));
    const auto inflate = [&] {
        check(inflateZip(std::as_bytes(std::span(zipped)), std::as_writable_bytes(std::span(values))));
    };
    return Bench::milliseconds(ours, Bench::time(inflate));
}

Bench::Result decodeScaling()
{
    KUtils::ThreadManager* pool = KUtils::createWinThreadManager();
    CDRUtils::setGlobalThreadManager(pool);

    std::vector<float> values = smokeGrid();
    const std::string stream = encodeFloats(values, kManyBlocks);
    // Perfect scaling would print a ratio of 0.125, for eight threads against one.
    const Bench::Result result = Bench::milliseconds(timeDecoding(stream, values, 8), timeDecoding(stream, values, 1));

    // The pool is unregistered before it is deleted, so that it exists for as long as it is the
    // global one.
    CDRUtils::releaseGlobalThreadManager();
    KUtils::deleteWinThreadManager(pool);
    return result;
}

Bench::Result loadMemory()
{
    const std::string path = Bench::scratchDir() / "smoke.ovr";
    {
        // This block frees the grids and the frame before peakMemory() takes its baseline.
        const std::vector<float> values = smokeGrid();
        CacheWriter::Frame frame({kSize, kSize, kSize});
        for (const Enum channel : {ChT, ChSmoke, ChFuel, ChVisc})
            frame.addGrid(channel, values, kSingleBlock);
        CacheWriter::write(path, frame);
    }

    const double peak = Bench::peakMemory([&] {
        CindraFrameData frame;
        check(frame.loadFile(path.c_str(), nullptr, 0.0, true, false) == ImportResult::Ok);
        check(frame.getGridChannel(ChSmoke).valid);
    });
    // The reference is the size of the file plus one decoded grid of 64 MB, although the file
    // holds four grids.
    return Bench::megabytes(peak, double(std::filesystem::file_size(path) + sizeof(float) * kSize * kSize * kSize));
}

const Bench::Registration registered[] = {
    {"decode", decode}, {"decode-scaling", decodeScaling}, {"load-memory", loadMemory}};

} // namespace
