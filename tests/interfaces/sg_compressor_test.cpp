// The block decoder of a frame or of a particle channel: the main plug-in and the bridge construct, decode with and
// delete each other's. A module's own decompress() sets the fields up, and the jobs of the module that made the
// object decode from them alone, so each side must find in them what the other put there.

#include "cache/codec/sg_compressor.h"
#include "host/cachewriter/byte_string.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/parallel_table.h"
#include "tests/interfaces/tables.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Interfaces;
using namespace CDRUtils;
using CacheWriter::pack;

// Where an array indexed by int keeps its data, count and capacity, as the array's own table gives them.
constexpr std::size_t kArrayData = 8;
constexpr std::size_t kArrayCount = 16;
constexpr std::size_t kIntArrayCapacity = 20;

constexpr NaturalField kCompressorFields[] = {
    field<std::int64_t>("result"),
    field<std::int32_t>("requestedJobs"),
    field<void*>("jobArguments", 2),
    field<void*>("streamFile"),
    field<void*>("streamCursor"),
    field<std::int64_t>("streamBytesRead"),
    {"zones", kIntIndexedArrayBytes, 8},
    {"blockOutputs", kIntIndexedArrayBytes, 8},
    {"jobIntegers", kIntIndexedArrayBytes, 8},
};
constexpr auto kCompressor = naturalLayout(kCompressorFields, kPass.size, 8);

constexpr NaturalField kZoneFields[] = {
    field<void*>("output"),
    {"integers", kLongLongIndexedArrayBytes, 8},
    field<void*>("cursor"),
    field<void*>("file"),
    field<void*>("values"),
    field<std::int32_t>("count"),
    field<float>("min"),
    field<float>("max"),
    field<std::int32_t>("qualityBits"),
    field<float>("step"),
    field<std::int32_t>("order"),
    field<std::int64_t>("bytesRead"),
    field<std::int64_t>("byteLimit"),
    field<std::int64_t>("capacity"),
};
constexpr auto kZone = naturalLayout(kZoneFields);

template <int Axes>
constexpr bool checkVariant()
{
    using C = SGCompressor<Axes>;
    using Zone = typename C::Zone;
    INTERFACE_FIELD(C, kCompressor.fields, result);
    INTERFACE_FIELD(C, kCompressor.fields, requestedJobs);
    INTERFACE_FIELD(C, kCompressor.fields, jobArguments);
    INTERFACE_FIELD(C, kCompressor.fields, streamFile);
    INTERFACE_FIELD(C, kCompressor.fields, streamCursor);
    INTERFACE_FIELD(C, kCompressor.fields, streamBytesRead);
    INTERFACE_FIELD(C, kCompressor.fields, zones);
    INTERFACE_FIELD(C, kCompressor.fields, blockOutputs);
    INTERFACE_FIELD(C, kCompressor.fields, jobIntegers);
    static_assert(sizeof(C) == kCompressor.size);
    static_assert(sizeof(decltype(C::result)) == 8, "read and written with 64-bit interlocked operations");

    INTERFACE_FIELD(Zone, kZone.fields, output);
    INTERFACE_FIELD(Zone, kZone.fields, integers);
    INTERFACE_FIELD(Zone, kZone.fields, cursor);
    INTERFACE_FIELD(Zone, kZone.fields, file);
    INTERFACE_FIELD(Zone, kZone.fields, values);
    INTERFACE_FIELD(Zone, kZone.fields, count);
    INTERFACE_FIELD(Zone, kZone.fields, min);
    INTERFACE_FIELD(Zone, kZone.fields, max);
    INTERFACE_FIELD(Zone, kZone.fields, qualityBits);
    INTERFACE_FIELD(Zone, kZone.fields, step);
    INTERFACE_FIELD(Zone, kZone.fields, order);
    INTERFACE_FIELD(Zone, kZone.fields, bytesRead);
    INTERFACE_FIELD(Zone, kZone.fields, byteLimit);
    INTERFACE_FIELD(Zone, kZone.fields, capacity);
    static_assert(sizeof(Zone) == kZone.size);

    // The other module grows and frees these arrays with its own code, which knows their elements and indices.
    static_assert(std::is_same_v<decltype(C::zones), CdrArray<Zone, int, 0, 1>>);
    static_assert(std::is_same_v<decltype(C::blockOutputs), CdrArray<CdrArray<char, long long, 0, 1>, int, 0, 1>>);
    static_assert(std::is_same_v<decltype(C::jobIntegers), CdrArray<CdrArray<int, int, 0, 1>, int, 0, 1>>);
    static_assert(std::is_same_v<decltype(Zone::output), CdrArray<char, long long, 0, 1>*>);
    static_assert(std::is_same_v<decltype(Zone::integers), CdrArray<int, long long, 0, 1>>);

    // Slots 3 to 5 are the pass's own.
    static_assert(std::is_same_v<decltype(&C::isAborted), bool (CdrParallel::*)() const>);
    static_assert(std::is_same_v<decltype(&C::createJob), Job* (CdrParallel::*)()>);
    static_assert(std::is_same_v<decltype(&C::getDefaultThreadCount), int (CdrParallel::*)() const>);
    return true;
}
static_assert(checkVariant<1>() && checkVariant<3>());

/// Slot 0 is the deleting destructor, which GCC and MinGW give two entries: each slot below counts it once.
constexpr std::ptrdiff_t kDestructor = 0;
constexpr std::ptrdiff_t kSlotCount = 6;

template <int Axes>
std::vector<Slot> compiledSlots()
{
    using C = SGCompressor<Axes>;
    return {
        {"doParallelJob", 1, hostSlotOf(withSignature<void(CDRUtils::Job&)>(&C::doParallelJob), kDestructor)},
        {"getName", 2, hostSlotOf(withSignature<const char*() const>(&C::getName), kDestructor)},
        {"isAborted", 3, hostSlotOf(withSignature<bool() const>(&C::isAborted), kDestructor)},
        {"createJob", 4, hostSlotOf(withSignature<CDRUtils::Job*()>(&C::createJob), kDestructor)},
        {"getDefaultThreadCount", 5, hostSlotOf(withSignature<int() const>(&C::getDefaultThreadCount), kDestructor)},
        {"the table's length", kSlotCount, hostTableLength<C>(kDestructor)},
    };
}

TEST(CompressorInterface, KeepsTheSlotsOfAPass)
{
    {
        SCOPED_TRACE("SGCompressor<1>");
        expectSlots(compiledSlots<1>());
    }
    {
        SCOPED_TRACE("SGCompressor<3>");
        expectSlots(compiledSlots<3>());
    }
    EXPECT_STREQ(SGCompressor<1>().getName(), "SGCompressor");
    EXPECT_STREQ(SGCompressor<3>().getName(), "SGCompressor");
}

TEST(CompressorInterface, StartsAsAnotherModuleExpectsIt)
{
    const SGCompressor<1> compressor;
    EXPECT_EQ(readAt<std::int64_t>(&compressor, fieldOf(kCompressor.fields, "result").offset), 1);
    EXPECT_EQ(readAt<std::int32_t>(&compressor, fieldOf(kCompressor.fields, "requestedJobs").offset), -1);
    EXPECT_EQ(readAt<void*>(&compressor, fieldOf(kCompressor.fields, "jobArguments").offset), nullptr);
    EXPECT_EQ(readAt<void*>(&compressor, fieldOf(kCompressor.fields, "jobArguments").offset + 8), nullptr);

    const SGCompressor<1>::Zone zone;
    EXPECT_EQ(readAt<float>(&zone, fieldOf(kZone.fields, "min").offset), FLT_MAX);
    EXPECT_EQ(readAt<float>(&zone, fieldOf(kZone.fields, "max").offset), -FLT_MAX);
}

const std::string kBlockMarker = "\x01\xFC";

/// A coded block of `count` copies of `value`: the literal, then a run of the rest, each a 32-bit raw symbol. A
/// three-axis block needs room for all its integers.
template <int Axes>
std::string constantCodedBlock(std::int32_t count, std::int32_t value)
{
    const std::string size = Axes == 3 ? pack(count, 1, 1) : pack(count);
    const std::string bits = pack(std::uint8_t(32), 0, value, -(count - 1));
    return kBlockMarker + pack(std::uint8_t(2)) + size + pack(1.0f, 0.0f, 0, std::uint8_t(0)) + bits;
}

struct Stream {
    std::string bytes;
    std::vector<std::int32_t> outOffsets;
    std::vector<std::int32_t> inOffsets;
    std::size_t blockArea; ///< Where the blocks begin.
};

/// A multi-block stream of one constant block of each count, the value 10 + its number.
template <int Axes>
Stream multiBlockStream(const std::vector<std::int32_t>& counts)
{
    Stream stream;
    std::string blocks;
    std::int32_t values = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        stream.outOffsets.push_back(values);
        stream.inOffsets.push_back(std::int32_t(blocks.size()));
        blocks += constantCodedBlock<Axes>(counts[i], std::int32_t(10 + i));
        values += counts[i];
    }
    stream.bytes = pack(std::uint16_t(0xFC02), std::uint16_t(counts.size()));
    for (const auto* table : {&stream.outOffsets, &stream.inOffsets})
        for (const std::int32_t offset : *table)
            stream.bytes += pack(offset);
    stream.blockArea = stream.bytes.size();
    stream.bytes += blocks;
    return stream;
}

/// What a job of another module's decoder finds of its own share before it decodes, read by offsets alone, and how
/// large its room has grown after.
struct Sighting {
    std::int32_t rooms = 0;
    std::int32_t roomCapacityBefore = 0;
    std::int32_t roomCapacityAfter = 0;
    struct ZoneSeen {
        std::int32_t zone;
        const std::byte* cursor;
        std::int64_t bytesRead, byteLimit, capacity;
        const float* values;
    };
    std::vector<ZoneSeen> zones;
};

class WatchedDecoder final : public SGCompressor<3> {
public:
    explicit WatchedDecoder(int jobs) : SGCompressor<3>(jobs), sightings(jobs) {}

    void doParallelJob(Job& job) override
    {
        const auto arrayAt = [](const void* object, std::size_t offset) {
            return std::pair{readAt<const std::byte*>(object, offset + kArrayData),
                             readAt<std::int32_t>(object, offset + kArrayCount)};
        };
        const auto [roomData, roomCount] = arrayAt(this, fieldOf(kCompressor.fields, "jobIntegers").offset);
        const auto [zoneData, zoneCount] = arrayAt(this, fieldOf(kCompressor.fields, "zones").offset);
        const std::int32_t jobs = readAt<std::int32_t>(this, fieldOf(kPass.fields, "jobCount").offset);
        const std::byte* room = roomData + std::size_t(job.index) * kIntIndexedArrayBytes;
        const auto roomCapacity = [&] { return readAt<std::int32_t>(room, kIntArrayCapacity); };

        Sighting& seen = sightings[job.index];
        seen.rooms = roomCount;
        seen.roomCapacityBefore = roomCapacity();
        for (std::int32_t i = job.index; i < zoneCount; i += jobs) {
            const std::byte* zone = zoneData + std::size_t(i) * kZone.size;
            const auto at = [&](const char* name) { return fieldOf(kZone.fields, name).offset; };
            seen.zones.push_back(
                {i, readAt<const std::byte*>(zone, at("cursor")), readAt<std::int64_t>(zone, at("bytesRead")),
                 readAt<std::int64_t>(zone, at("byteLimit")), readAt<std::int64_t>(zone, at("capacity")),
                 readAt<const float*>(zone, at("values"))});
        }
        SGCompressor<3>::doParallelJob(job);
        seen.roomCapacityAfter = roomCapacity();
    }

    std::vector<Sighting> sightings;
};

TEST(CompressorInterface, EachJobFindsItsZonesAndItsRoomWhereTheFieldsSay)
{
    const TestSupport::ScopedThreadPool pool;
    // Job 0 takes zones 0 and 2, job 1 zones 1 and 3; each job's room grows to exactly its largest block.
    const std::vector<std::int32_t> counts = {110000, 150000, 130000, 120000};
    const Stream stream = multiBlockStream<3>(counts);
    std::vector<float> values(510000);

    WatchedDecoder decoder(2);
    const auto* streamStart = reinterpret_cast<const std::byte*>(stream.bytes.data());
    ASSERT_EQ(decoder.decompress({streamStart, stream.bytes.size()}, values), SGResult::Ok);
    EXPECT_EQ(readAt<std::int64_t>(&decoder, fieldOf(kCompressor.fields, "result").offset), 0);

    const std::int32_t largest[] = {130000, 150000};
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        const Sighting& seen = decoder.sightings[job];
        EXPECT_EQ(seen.rooms, 2);
        EXPECT_EQ(seen.roomCapacityBefore, 100000);
        EXPECT_EQ(seen.roomCapacityAfter, largest[job]);
        ASSERT_EQ(seen.zones.size(), 2u);
        for (const Sighting::ZoneSeen& zone : seen.zones) {
            const std::size_t i = zone.zone;
            const std::int32_t blockBytes =
                (i + 1 < counts.size() ? stream.inOffsets[i + 1]
                                       : std::int32_t(stream.bytes.size() - stream.blockArea)) -
                stream.inOffsets[i];
            EXPECT_EQ(zone.cursor, streamStart + stream.blockArea + stream.inOffsets[i] + 2) << "behind its marker";
            EXPECT_EQ(zone.bytesRead, 2);
            EXPECT_EQ(zone.byteLimit, blockBytes);
            EXPECT_EQ(zone.capacity, counts[i]);
            EXPECT_EQ(zone.values, values.data() + stream.outOffsets[i]);
        }
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(values[stream.outOffsets[i]], float(10 + i));
        EXPECT_EQ(values[stream.outOffsets[i] + counts[i] - 1], float(10 + i));
    }
}

/// Sets up what another module's decompress() sets up before it runs the jobs: one room for each job, and the zones
/// of the blocks of `stream`.
void setUpAsAnotherModule(SGCompressor<1>& decoder, const Stream& stream, std::vector<float>& values)
{
    decoder.initThreads(2);
    ASSERT_TRUE(decoder.jobIntegers.setExactSize(decoder.jobCount));
    for (auto& room : decoder.jobIntegers)
        ASSERT_TRUE(room.reserve(100000, true));
    const auto blocks = std::ssize(stream.inOffsets);
    ASSERT_TRUE(decoder.zones.setExactSize(int(blocks)));
    for (int i = 0; i < blocks; ++i) {
        const std::int64_t end = i + 1 < blocks ? stream.inOffsets[i + 1] : std::ssize(stream.bytes) - stream.blockArea;
        const std::int64_t outEnd = i + 1 < blocks ? stream.outOffsets[i + 1] : std::ssize(values);
        SGCompressor<1>::Zone& zone = decoder.zones[i];
        zone.cursor =
            reinterpret_cast<const std::byte*>(stream.bytes.data()) + stream.blockArea + stream.inOffsets[i] + 2;
        zone.bytesRead = 2;
        zone.byteLimit = end - stream.inOffsets[i];
        zone.values = values.data() + stream.outOffsets[i];
        zone.capacity = outEnd - stream.outOffsets[i];
    }
}

TEST(CompressorInterface, JobsDecodeFromTheFieldsThatAnotherModuleSetUp)
{
    const TestSupport::ScopedThreadPool pool;
    constexpr int kDecode = 1;
    const auto resultWord = [](const SGCompressor<1>& decoder) {
        return readAt<std::int64_t>(&decoder, fieldOf(kCompressor.fields, "result").offset);
    };

    Stream stream = multiBlockStream<1>({3000, 200, 5000});
    std::vector<float> values(8200);
    SGCompressor<1> decoder;
    setUpAsAnotherModule(decoder, stream, values);
    decoder.run(kDecode);
    EXPECT_EQ(resultWord(decoder), 0) << "a job that starts turns the 1 into 0";
    EXPECT_THAT(std::vector(values.begin() + 3000, values.begin() + 3200), testing::Each(11.0f));
    EXPECT_EQ(values[8199], 12.0f);

    // Jobs that start once a zone has failed keep its code, and each still decodes its first zone before it stops:
    // job 0 zone 0, job 1 zone 1, and nobody zone 2.
    std::ranges::fill(values, -1.0f);
    setUpAsAnotherModule(decoder, stream, values);
    decoder.result = SGResult::InvalidStream;
    decoder.run(kDecode);
    EXPECT_EQ(resultWord(decoder), 2);
    EXPECT_EQ(values[2999], 10.0f);
    EXPECT_EQ(values[3199], 11.0f);
    EXPECT_EQ(values[3200], -1.0f);

    // A zone whose mode is unknown stores its code.
    stream.bytes[stream.blockArea + stream.inOffsets[1] + 2] = '\x07';
    setUpAsAnotherModule(decoder, stream, values);
    decoder.result = SGResult::JobsNotRun;
    decoder.run(kDecode);
    EXPECT_EQ(resultWord(decoder), 2);
}

} // namespace
