/*
 * Decodes one particle channel into rows of components, from either of two layouts. Planar streams
 * are decompressed whole and then interleaved. Bit-plane streams are inflated first, after which
 * PRTIN rebuilds 32 particles at a time by transposing a 32 by 32 bit matrix, with the groups
 * shared out among jobs.
 */
#include "cache/codec/particle_decoder.h"

#include "cache/codec/zip.h"

#include <algorithm>
#include <array>

using CDRUtils::SGResult;

namespace {

constexpr int kWordBits = 32;
using BitMatrix = std::array<uint32_t, kWordBits>;

/// Moves bit j of word i to bit i of word j, by swapping ever smaller off-diagonal blocks.
void transpose(BitMatrix& words)
{
    // Marks the low half of each 2 * size bits. The loop halves size before it updates the mask,
    // so 0x0000FFFF is followed by 0x00FF00FF.
    uint32_t lowHalves = 0x0000FFFF;
    for (int size = kWordBits / 2; size > 0; size /= 2, lowHalves ^= lowHalves << size) {
        // Skips every index that has the bit `size` set, so i + size stays below 32: with size 8,
        // 7 is followed by 16.
        for (int i = 0; i < kWordBits; i = (i + size + 1) & ~size) {
            const uint32_t changed = ((words[i] >> size) ^ words[i + size]) & lowHalves;
            words[i] ^= changed << size;
            words[i + size] ^= changed;
        }
    }
}

/// Turns bit planes into values. An item of work is a group of the 32 particles that share a word in each plane.
class PRTIN final : public CDRUtils::CdrParallel {
public:
    PRTIN(const uint32_t* planes, int64_t wordsPerPlane, int components, std::span<uint32_t> values)
        : planes_(planes), wordsPerPlane_(wordsPerPlane), components_(components), values_(values)
    {}

    void doParallelJob(CDRUtils::Job& job) override
    {
        // Groups write to separate particles, so jobs need no lock.
        for (const int64_t group : job.items())
            for (int component = 0; component < components_; ++component)
                expand(group, component);
    }

    const char* getName() const override { return "MT PRTIN"; }

private:
    void expand(int64_t group, int component)
    {
        BitMatrix words;
        // The planes of a component lie together, lowest bit first: bit 0 of component 1 is plane
        // 32.
        for (int bit = 0; bit < kWordBits; ++bit)
            words[bit] = planes_[group + wordsPerPlane_ * (kWordBits * component + bit)];
        transpose(words);

        const int64_t first = group * kWordBits;
        // The last group may be partly filled: of 40 particles, group 1 starts at 32 and writes
        // only 8.
        const int64_t particles = std::min<int64_t>(kWordBits, std::ssize(values_) / components_ - first);
        for (int64_t i = 0; i < particles; ++i)
            values_[(first + i) * components_ + component] = words[i];
    }

    const uint32_t* planes_;
    int64_t wordsPerPlane_;
    int components_;
    std::span<uint32_t> values_;
};

} // namespace

SGResult decodePlanarChannel(CDRUtils::SGCompressor<1>& compressor, CDRUtils::ByteSpan stream, int components,
                             std::span<float> out)
{
    // With one component both layouts are the same, so no second buffer is needed.
    if (components <= 1)
        return compressor.decompress(stream, out);

    CDRUtils::CdrArray<float, long long> planar;
    if (!planar.setExactSize(std::ssize(out)))
        return SGResult::OutOfMemory;
    if (const SGResult result = compressor.decompress(stream, planar); result != SGResult::Ok)
        return result;

    const int64_t count = std::ssize(out) / components;
    for (int64_t particle = 0; particle < count; ++particle)
        for (int component = 0; component < components; ++component)
            out[particle * components + component] = planar[component * count + particle];
    return SGResult::Ok;
}

SGResult decodeBitPlaneChannel(CDRUtils::ByteSpan stream, int components, std::span<uint32_t> out)
{
    const int64_t count = std::ssize(out) / std::max(components, 1);
    // Rounded up, so 40 particles take 2 words in each plane.
    const int64_t wordsPerPlane = (count + kWordBits - 1) / kWordBits;

    CDRUtils::CdrArray<uint32_t, long long> planes;
    if (!planes.setExactSize(wordsPerPlane * kWordBits * components))
        return SGResult::OutOfMemory;
    if (!inflateZip(stream, std::as_writable_bytes(std::span(planes))))
        return SGResult::InvalidStream;

    // The pass only borrows the planes and `out`, and both outlive run().
    PRTIN pass(planes.data(), wordsPerPlane, components, out);
    pass.splitWork(wordsPerPlane);
    pass.run();
    return SGResult::Ok;
}
