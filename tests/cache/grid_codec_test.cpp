/*
 * Checks the codec for float grids from both ends. Streams spelt out bit by bit pin down what the
 * decoder accepts, refuses or merely logs, while streams from CacheWriter's encoder check
 * precision and memory failures. Hand-made streams go from bitStream or rawSymbols through coded,
 * constant or twoBlocks to decodeInto, which returns the result code; decode adds the demand that
 * it is Ok. The size of the output vector tells the decoder how many values to expect.
 */
#include "cache/codec/code_tree.h"
#include "cache/codec/sg_compressor.h"
#include "cache/codec/symbol_encoder.h"
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/streams.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace CDRUtils;
using CacheWriter::pack;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The lowest bits of the value, sent lowest first. A negative value contributes its two's
// complement, so {-1, 60} is sixty ones.
struct Field {
    int64_t value;
    int bits;
};

/// Packs bit fields one bit at a time, so that it shares nothing with the encoder.
std::string bitStream(const std::vector<Field>& fields)
{
    std::string bytes;
    size_t position = 0;
    for (const Field& field : fields) {
        for (int bit = 0; bit < field.bits; ++bit, ++position) {
            // Adds a zero byte at every eighth bit and otherwise leaves the size alone.
            bytes.resize(position / 8 + 1);
            bytes.back() |= char((field.value >> bit & 1) << position % 8);
        }
    }
    return bytes;
}

// Symbols of 8 bits counted from -100: 7 is stored as 107 and -3 as 97. Only symbols from -100 to
// 155 fit.
std::string rawSymbols(const std::vector<int>& symbols)
{
    std::vector<Field> fields = {{8, 8}, {-100, 32}};
    for (const int symbol : symbols)
        fields.push_back({symbol + 100, 8});
    return bitStream(fields);
}

const std::string kBlock = "\x01\xFC";

/// A coded block whose floats equal its integers.
template <class... Size>
std::string coded(const std::string& bits, uint8_t order, Size... size)
{
    return kBlock + pack(uint8_t(2), size..., 1.0f, 0.0f, 0, order) + bits;
}

std::string constant(int count, float value)
{
    return kBlock + pack(uint8_t(1), count, value);
}

/// The blocks are two constants of two values each, eleven bytes long.
std::string twoBlocks(uint16_t marker, std::array<int, 2> outOffsets, std::array<int, 2> inOffsets)
{
    // The header takes 2 + 2 + 8 + 8 = 20 bytes, so the first block starts at byte 20. The input
    // offsets count from there, which puts the second block at 11.
    return pack(marker, uint16_t(2), outOffsets, inOffsets) + constant(2, 5.0f) + constant(2, 6.0f);
}

template <int Axes = 1>
SGResult decodeInto(const std::string& stream, std::vector<float>& values)
{
    const std::vector<char> exactly(stream.begin(), stream.end()); // Leaves the sanitizer no slack.
    return SGCompressor<Axes>().decompress(std::as_bytes(std::span(exactly)), values);
}

template <int Axes = 1>
std::vector<float> decode(const std::string& stream, size_t count)
{
    // NaN compares unequal to everything, so a value that the decoder leaves unwritten fails the
    // test.
    std::vector<float> values(count, NAN);
    EXPECT_EQ(decodeInto<Axes>(stream, values), SGResult::Ok);
    return values;
}

TEST(GridCodec, DecodesHandMadeStreams)
{
    // The explicit length is needed because the literal contains zero bytes, and must change along
    // with it.
    const std::string_view raw(
        "\x01\xFC\x02\x04\0\0\0\0\0\x80\x40\0\0\x80\x3F\xFE\xFF\xFF\xFF\x01\x03\0\0\0\0\x5A\x01\0", 28);
    EXPECT_THAT(decode(std::string(raw), 4), ElementsAre(1, 1.25, 2, 1.5));

    EXPECT_THAT(decode(kBlock + pack(uint8_t(0), 2, 0.5f, -3.0f), 2), ElementsAre(0.5, -3));
    // A negative symbol repeats the value before it: -3 adds three more sevens.
    EXPECT_THAT(decode(coded(rawSymbols({7, -3, 2}), 0, 5), 5), ElementsAre(7, 7, 7, 7, 2));
    // Order 2 sums twice, with the second symbol as the first step: 1, then 1 + 2 = 3, then steps
    // of 2 + 3 = 5 and 5 + 4 = 9 lead to 8 and 17.
    EXPECT_THAT(decode(coded(rawSymbols({1, 2, 3, 4}), 2, 4), 4), ElementsAre(1, 3, 8, 17));
    // The exact comparison with 0 shows that a result as tiny as 1e-25 is flushed to zero.
    EXPECT_THAT(decode(kBlock + pack(uint8_t(2), 1, 1.0f, 1e-25f, 0, uint8_t(0)) + rawSymbols({0}), 1), ElementsAre(0));

    // Base 10; the values 0, 1 and 2 weigh 4 each, which only the first entry says; then the codes 1, 00 and 01.
    const std::vector<Field> table = {{0, 8}, {3, 32}, {10, 32}, {3, 6}, {2, 6}, {1, 1}, {4, 3}, {0, 2},
                                      {0, 1}, {1, 2},  {0, 1},   {2, 2}, {1, 1}, {0, 2}, {2, 2}};
    // The code 1 belongs to entry 2, 00 to entry 0 and 01 to entry 1; adding the base gives 12, 10
    // and 11. The field {2, 2} spells 01, as its low bit goes first.
    EXPECT_THAT(decode(coded(bitStream(table), 0, 3), 3), ElementsAre(12, 10, 11));

    // The only entry has a code of no bits, so 200 values of 10 + 3 follow from the table alone.
    const std::vector<Field> oneEntry = {{0, 8}, {1, 32}, {10, 32}, {0, 6}, {2, 6}, {0, 1}, {3, 2}};
    EXPECT_THAT(decode(coded(bitStream(oneEntry), 0, 200), 200), testing::Each(13));

    // Summing ones along x, y and z gives (x + 1)(y + 1)(z + 1).
    EXPECT_THAT(decode<3>(coded(rawSymbols({1, -11}), 1, 3, 2, 2), 12),
                ElementsAre(1, 2, 3, 2, 4, 6, 2, 4, 6, 4, 8, 12));
    // With one axis longer than 1, the result is that of the one-dimensional case above.
    EXPECT_THAT(decode<3>(coded(rawSymbols({1, 2, 3, 4}), 2, 1, 4, 1), 4), ElementsAre(1, 3, 8, 17));

    for (const uint16_t marker : {0xFC02, 0xFC03})
        EXPECT_THAT(decode(twoBlocks(marker, {0, 2}, {0, 11}), 4), ElementsAre(5, 5, 6, 6));
}

TEST(GridCodec, StreamsDeclareTheirValuesInTheirHeaders)
{
    std::vector<float> ramp(1000);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    // Here -1 means that the header declares no usable count. With several blocks, the count is
    // the last block's output offset plus its own values: offset 7 and 2 values make 9, although
    // the first block fills only 2 of its 7.
    const std::pair<std::string, int64_t> cases[] = {
        {constant(5, 1.0f), 5},
        {kBlock + pack(uint8_t(0), 2, 0.5f, -3.0f), 2},
        {twoBlocks(0xFC02, {0, 2}, {0, 11}), 4},
        {twoBlocks(0xFC03, {0, 7}, {0, 11}), 9},
        {CacheWriter::encodeFloats(ramp, {.qualityBits = 8, .blocks = 4}), 1000},
        {"", -1},
        {"\x04\xFC", -1},
        {kBlock + "\x01", -1},
        {kBlock + pack(uint8_t(1), -4, 1.0f), -1},
        {pack(uint16_t(0xFC02), uint16_t(0)), -1},
        {pack(uint16_t(0xFC02), uint16_t(9), 0), -1},
        {twoBlocks(0xFC02, {0, 2}, {0, 22}), -1},
        {twoBlocks(0xFC02, {0, -2}, {0, 11}), -1},
    };
    for (const auto& [stream, count] : cases)
        EXPECT_EQ(declaredValueCount(std::as_bytes(std::span(stream))), count) << testing::PrintToString(stream);
}

TEST(GridCodec, CodesComeFromHalvingTheWeight)
{
    const auto codesFor = [](const std::vector<uint32_t>& weights) {
        std::vector<SGSymbol> entries;
        for (const uint32_t weight : weights)
            entries.push_back({uint32_t(entries.size()), weight});
        // A binary tree with n leaves has 2n - 1 nodes.
        std::vector<SGTreeNode> nodes(2 * entries.size());
        std::vector<std::string> codes(entries.size());
        EXPECT_TRUE(buildTree(entries, nodes.data()));
        forEachCode(nodes.data(), 63, [&](uint32_t leaf, uint64_t code, int length) {
            // Bit 0 is the first one read, so the text shows the code in stream order.
            for (int bit = 0; bit < length; ++bit)
                codes[nodes[leaf].value] += char('0' + (code >> bit & 1));
        });
        return codes;
    };
    // The cut falls where the two sides are closest in weight: 5 against 3 + 2.
    EXPECT_THAT(codesFor({5, 3, 2}), ElementsAre("0", "10", "11"));
    // Cutting after one entry or after two is equally uneven, 4 against 8, and the later cut wins.
    EXPECT_THAT(codesFor({4, 4, 4}), ElementsAre("00", "01", "1"));
    // The first cut is 22 against 17, the next 6 against 11. This costs 89 bits, while one bit for
    // the 15 and three for each of the others would cost 87.
    EXPECT_THAT(codesFor({15, 7, 6, 6, 5}), ElementsAre("00", "01", "10", "110", "111")); // Not the shortest code.
}

TEST(GridCodec, DecodesCodesLongerThanAWord)
{
    // Without weights, entry n has the code of n ones and a zero.
    std::vector<Field> fields = {{0, 8}, {70, 32}, {0, 32}, {0, 6}, {7, 6}};
    for (int value = 0; value < 70; ++value)
        fields.insert(fields.end(), {{0, 1}, {value, 7}});
    // The code of entry 60 is 61 bits long and that of entry 33 is 34 bits long.
    for (const int value : {60, 0, 10, 11, 12, 33})
        fields.insert(fields.end(), {{-1, value}, {0, 1}});
    EXPECT_THAT(decode(coded(bitStream(fields), 0, 6), 6), ElementsAre(60, 0, 10, 11, 12, 33));
}

TEST(GridCodec, RefusesDamagedStreams)
{
    // The zero bytes at the end keep the stream from running out, so a refusal is due to the table
    // and not to its length.
    const auto table = [](int entries, int weightBits, const std::vector<Field>& rest) {
        std::vector<Field> fields = {{0, 8}, {entries, 32}, {0, 32}, {weightBits, 6}, {0, 6}};
        fields.insert(fields.end(), rest.begin(), rest.end());
        return coded(bitStream(fields) + std::string(40, '\0'), 0, 4);
    };
    // An empty message matches any log, so those cases check the code alone.
    const struct {
        const char* name;
        std::string stream;
        const char* message = "";
        SGResult result = SGResult::InvalidStream;
    } cases[] = {
        {"empty", "", "Unknown compressor version"},
        {"unknown marker", "\x04\xFC", "Unknown compressor version"},
        {"unknown mode", kBlock + "\x03", "Invalid block compression mode"},
        {"too many values", constant(5, 1.0f), "constant value data blocks"},
        {"too few values", constant(3, 1.0f), "constant value data blocks"},
        {"negative count", kBlock + pack(uint8_t(0), -1), "with maximum storage quality"},
        {"cut-off floats", kBlock + pack(uint8_t(0), 4, 1.0f), "with maximum storage quality"},
        {"huge count", coded(rawSymbols({1}), 0, INT_MAX), "less than maximum storage quality"},
        {"cut-off header", kBlock + pack(uint8_t(2), 4), "Can't allocate 0 MB", SGResult::OutOfMemory},
        {"cut-off symbols", coded(rawSymbols({1, 2, 3}), 0, 4)},
        {"leading run", coded(rawSymbols({-4}), 0, 4)},
        {"wide symbols", coded(bitStream({{33, 8}}) + std::string(40, '\0'), 0, 4)},
        {"wide weights", table(1, 33, {})},
        {"no entries", table(0, 1, {})},
        {"more entries than bits", table(INT_MAX, 1, {})},
        {"weights that cannot be split", table(3, 2, {{0, 1}, {0, 1}, {1, 1}, {2, 2}})},
        {"no blocks", pack(uint16_t(0xFC02), uint16_t(0)), "compression offsets"},
        {"cut-off tables", pack(uint16_t(0xFC02), uint16_t(9), 0), "compression offsets"},
        {"gap before the first block", twoBlocks(0xFC02, {1, 2}, {0, 11}), "compression offsets"},
        {"descending offsets", twoBlocks(0xFC02, {0, 2}, {11, 0}), "compression offsets"},
        {"block at the end", twoBlocks(0xFC02, {0, 2}, {0, 22}), "compression offsets"},
        {"block that does not fill its share", twoBlocks(0xFC02, {0, 3}, {0, 11}), "constant value data blocks"},
    };
    // Four values are asked for each time, which is why constants of three and of five are both
    // refused. The weights that cannot be split read as 0, 0 and 2.
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        const TestSupport::LogCapture log;
        std::vector<float> values(4);
        EXPECT_EQ(decodeInto(damaged.stream, values), damaged.result);
        EXPECT_THAT(log.text(), HasSubstr(damaged.message));
    }

    std::vector<float> values(4);
    // The sides -2 * -2 * 1 give the expected 4 values, so only a check of each side can refuse
    // this.
    EXPECT_EQ(decodeInto<3>(coded(rawSymbols({1, -3}), 1, -2, -2, 1), values), SGResult::InvalidStream);
    // The product is 2^32 + 4, which 32-bit arithmetic would wrap to the expected 4.
    EXPECT_EQ(decodeInto<3>(coded(rawSymbols({1, -3}), 1, (1 << 30) + 1, 4, 1), values), SGResult::InvalidStream);
}

TEST(GridCodec, OverlongRunsAndMissingMarkersAreOnlyLogged)
{
    const TestSupport::LogCapture log;
    // The run fills the three values exactly, so nothing is logged. With -3 below it is one too
    // long and gets cut off.
    EXPECT_THAT(decode(coded(rawSymbols({7, -2}), 0, 3), 3), testing::Each(7));
    EXPECT_EQ(log.text(), "");
    EXPECT_THAT(decode(coded(rawSymbols({7, -3}), 0, 3), 3), testing::Each(7));
    EXPECT_THAT(log.text(), HasSubstr("constant sequence longer than expected"));

    std::string stream = twoBlocks(0xFC02, {0, 2}, {0, 11});
    // Byte 20 is the first byte of the first block's marker. The offsets still locate the block,
    // so it is decoded all the same.
    stream[20] = 'x';
    EXPECT_THAT(decode(stream, 4), ElementsAre(5, 5, 6, 6));
    EXPECT_THAT(log.text(), HasSubstr("No legacy markers"));
}

TEST(GridCodec, EncoderCollapsesLongRunsAndZeroesBlocksThatAreNotFinite)
{
    std::vector<int32_t> integers = {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    // Four equal values stay as they are. A longer run becomes its value and the negated number of
    // repeats, so five twos give 2, -4 and six threes give 3, -5.
    const std::span kept = collapseRuns(integers, 4);
    EXPECT_THAT(std::vector(kept.begin(), kept.end()), ElementsAre(1, 1, 1, 1, 2, -4, 3, -5));

    // One infinite value turns the whole block into zeros, its finite neighbours included.
    EXPECT_EQ(CacheWriter::encodeFloats(std::array{1.0f, INFINITY, 2.0f}, {}), constant(3, 0.0f));
}

/// Smooth, noisy and empty stretches, the last longer than the window in which the decoder works.
std::vector<float> mixedValues(size_t count)
{
    // The seed makes runs repeatable, but the standard leaves the output of the distribution to
    // the library, so no test may count on exact values.
    std::mt19937 random(1);
    std::exponential_distribution<float> noise(8.0f);
    std::vector<float> values(count, 0.25f);
    // Each 8000 values are 1000 of plain sine, 2000 with noise and 5000 left at 0.25. The clamp
    // keeps the range at 3, on which the tolerance below relies.
    for (size_t i = 0; i < count; ++i)
        if (i % 8000 < 3000)
            values[i] = std::clamp(std::sin(0.01f * float(i)) + (i % 8000 < 1000 ? 0.0f : noise(random)), -1.0f, 2.0f);
    return values;
}

TEST(GridCodec, ErrorIsAtMostHalfAStep)
{
    const TestSupport::ScopedThreadPool pool;
    // Three different sides, so that mixed-up axes cannot go unnoticed.
    const Vec3i size{31, 29, 20};
    const std::vector<float> values = mixedValues(cellCount(size));

    const CacheWriter::Coding codings[] = {{1, 0, 1}, {8, 1, 1}, {12, 2, 1}, {12, 3, 7}, {19, 1, 20}, {20, 1, 3}};
    for (const CacheWriter::Coding& coding : codings) {
        SCOPED_TRACE(testing::Message() << coding.qualityBits << " bits, order " << coding.order);
        // The range 3 divided into 2^bits steps, halved, plus a little for float rounding: 8 bits
        // allow 3 / 512, about 0.0059. From 20 bits on the values must come back exactly.
        const float tolerance = coding.qualityBits < 20 ? 3.0f / float(2 << coding.qualityBits) + 2e-6f : 0.0f;
        const auto isClose = testing::Pointwise(testing::FloatNear(tolerance), values);
        EXPECT_TRUE(testing::Value(decode(encodeFloats(values, coding), values.size()), isClose));
        EXPECT_TRUE(testing::Value(decode<3>(encodeThreeAxisGrid(values, size, coding), values.size()), isClose));
    }
    // This compares bytes with a count of values: fewer than 17980 / 3 bytes is under 2.7 bits a
    // value, though the quality is 8 bits.
    EXPECT_LT(CacheWriter::encodeFloats(values, {8, 1, 1}).size(), values.size() / 3) << "prefix codes were not used";
}

TEST(GridCodec, RunningOutOfMemoryIsReported)
{
    const Vec3i size{10, 10, 20};
    std::vector<float> values = mixedValues(cellCount(size));
    // Encoded before the loop, so that only the decoder's allocations are made to fail.
    const std::string stream = CacheWriter::encodeThreeAxisGrid(values, size, {.qualityBits = 6, .blocks = 2});

    const int failures = TestSupport::forEachFailingAllocation([&](const auto& failure) {
        const SGResult result = decodeInto<3>(stream, values);
        EXPECT_EQ(result, failure.happened() ? SGResult::OutOfMemory : SGResult::Ok);
    });
    // Guards against a loop that passes because hardly any allocation was reached.
    EXPECT_GE(failures, 4);
}

} // namespace
