// The files here are spelt out field by field, in plain numbers, so that they share no mistake with the cache writer.

#include "cache/channel_remap.h"
#include "cache/ovr/import_ovr.h"
#include "host/cachewriter/byte_string.h"
#include "kutils/abort_query.h"
#include "kutils/memory_shortage.h"
#include "kutils/scope_exit.h"
#include "tests/cache/loaded_frame.h"
#include "tests/cache/sample_frame.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"

#include <gmock/gmock.h>

#include <numeric>
#include <sstream>

using namespace GridChannels;
using CacheWriter::pack;
using CacheWriter::withLength;
using KUtils::Transform;
using KUtils::Vector;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using OvrReader = LoadedFrameTest;
using Chunks = std::vector<std::pair<int32_t, std::string>>;

// Builds a whole file: the header with its records, the chunks, and a footer that gives the header
// size and the version. The value -7 follows the last record and 9999999 the last chunk.
std::string ovrFile(int32_t version, const std::string& records, const Chunks& chunks = {})
{
    // Sizes take 8 bytes from version 4 on and 4 bytes before, both in the chunks and in the
    // footer.
    const auto size = [&](size_t value) { return version >= 4 ? pack(int64_t(value)) : pack(int32_t(value)); };
    const std::string header = "OVRO" + records + pack(-7);
    // These four bytes lie between the header and the first chunk and are not part of the header
    // size in the footer.
    std::string file = header + "skip";
    for (const auto& [id, content] : chunks)
        file += pack(id) + size(content.size()) + content;
    return file + pack(9999999) + size(header.size()) + pack(version) + "OVRO2CDR";
}

/// Five words: smoke, all 0.5 in a grid of six voxels.
const std::string kSmokeWords = pack(2, 3, uint16_t(0xFC01), uint8_t(1), 6, 0.5f, uint8_t(0));

// The table of 32 word offsets that a particle record holds for its channels, with -1 for a
// channel that is absent. In kFloatParticles the ages start at word 0 and the positions at word 2,
// after the two ages.
std::string offsets(std::initializer_list<std::pair<int, int32_t>> present)
{
    std::array<int32_t, 32> all;
    all.fill(-1);
    for (const auto& [channel, offset] : present)
        all[channel] = offset;
    return pack(all);
}

/// The ID differences 5 and -2, as raw symbols of 8 bits from -2 on.
const std::string kIds = pack(2) + withLength(pack(uint8_t(8), -2, std::array<uint8_t, 4>{7, 2, 0, 1}));

/// Two particles with positions and ages as plain floats.
const std::string kFloatParticles = pack(7, 8, 9.0f, 8.0f, Vector(1, 2, 3), Vector(-4, 5, 6), 1) + withLength("Foam") +
                                    pack(2) + offsets({{0, 2}, {3, 0}, {20, 1 << 30}}) + pack(1, 77) + kIds + pack(3) +
                                    "userdata" + pack(0);

TEST_F(OvrReader, ReadsEveryRecordAndChunk)
{
    const Transform moved = Transform::translation({1, 2, 3});
    const Transform scaled = Transform::scaling({4, 5, 6});
    std::string records = pack(1, 0x80000004u, 2, moved, 3, 1, 2, 3, 5) + kSmokeWords + pack(4, 42, 5, 0.25f);
    // Record 12 has to come before the others, which write into the same parameters. Its 500 bytes
    // are more than the parameters hold.
    records += pack(12) + withLength(std::string(500, 'p')) + pack(10, 1.5, 2.5, 9, 17, 0.125f);
    records += pack(11, moved, scaled, moved) + "8 bytes!" + pack(6, scaled);
    // Some entries must be passed over: chunk 2000, the range of channel 99, and the values for
    // slots 32 and -1.
    const Chunks chunks = {{2000, "sixteen bytes..."},
                           {1001, withLength("info")},
                           {1003, pack(2, 2, -1.0f, 3.0f, 99, 0.0f, 0.0f)},
                           {1004, pack(3, 31, int64_t(1) << 40, 32, int64_t(1), -1, int64_t(1))},
                           {1005, std::string(24, 'h')}};

    for (const int version : {2, 3, 4, 5}) {
        ASSERT_EQ(loadBytes(ovrFile(version, records, chunks)), ImportResult::Ok);
        EXPECT_EQ(frame.version, version);
        EXPECT_EQ(frame.flags.bits(), 0x11u);
        EXPECT_EQ(frame.gridTransform, moved);
        EXPECT_EQ(frame.resolution, (CDRUtils::Vec3i{1, 2, 3}));
        EXPECT_EQ(frame.frameNumber, 42);
        EXPECT_EQ(frame.velocityScale, 0.25f);
        EXPECT_EQ(frame.record9Float, 0.125f);
        // The parameters are 8 + 16 + 324 + 4 + 32 + 8 = 392 bytes. The string is cut to that
        // size, and the later records replace the two doubles, the 17 and the last eight bytes.
        EXPECT_EQ(pack(frame.params), std::string(8, 'p') + pack(1.5, 2.5) + std::string(324, 'p') + pack(17) +
                                          std::string(32, 'p') + "8 bytes!");
        // Record 11 supplies all three transforms; record 6 then replaces the first.
        EXPECT_THAT(frame.extraTransforms, ElementsAre(scaled, scaled, moved));
        EXPECT_EQ(frame.infoString.view(), "info");
        // Slot 0 was not named in the chunk and keeps its -1.
        EXPECT_EQ(frame.chunkValues[0], -1);
        EXPECT_EQ(frame.chunkValues[31], int64_t(1) << 40);
        EXPECT_EQ(pack(frame.chunk1005Data), std::string(24, 'h'));

        EXPECT_EQ(grid(ChSmoke), std::vector(6, 0.5f));
        float range[2];
        EXPECT_TRUE(frame.getChannelRange(ChSmoke, range));
        // The chunk's pair -1 and 3 comes back as -1 and 3 - (-1) = 4.
        EXPECT_THAT(range, ElementsAre(-1, 4));
    }

    ASSERT_EQ(loadBytes(ovrFile(6, pack(8, 0.5f))), ImportResult::Ok);
    EXPECT_EQ(frame.params.time, 0.5);
    // No record here sets the scale, so the 0.25 of the files before must be gone. The comparison
    // is bit for bit.
    EXPECT_EQ(std::bit_cast<uint32_t>(frame.velocityScale), 0x3D088889u);
}

TEST_F(OvrReader, VersionDecidesWhereTheChunksEndAndWhoCountsTheGridWords)
{
    const Chunks afterDirectory = {{1000, pack(0, Vector(0), Vector(1), 0)}, {1001, withLength("info")}};
    // In version 2 the directory, chunk 1000, ends the reading, so the string after it is not
    // seen. Version 3 reads on.
    ASSERT_EQ(loadBytes(ovrFile(2, "", afterDirectory)), ImportResult::Ok);
    EXPECT_EQ(frame.infoString.view(), "");
    ASSERT_EQ(loadBytes(ovrFile(3, "", afterDirectory)), ImportResult::Ok);
    EXPECT_EQ(frame.infoString.view(), "info");

    // The record gives -1 as its number of words, and chunk 1006 supplies the 5. The grids come
    // twice, so a wrong count would make the reader lose its place before the second record.
    const std::string grids = pack(3, 1, 2, 3, -1) + kSmokeWords;
    ASSERT_EQ(loadBytes(ovrFile(6, grids + grids, {{1006, pack(int64_t(5))}})), ImportResult::Ok);
    EXPECT_EQ(grid(ChSmoke), std::vector(6, 0.5f));
}

TEST_F(OvrReader, ReadsParticleRecords)
{
    // The planar layout stores all x, then all y, then all z: 1 and -4, 2 and 5, 3 and 6.
    const std::string planar = pack(uint16_t(0xFC01), uint8_t(0), 6, 1.f, -4.f, 2.f, 5.f, 3.f, 6.f, uint8_t(0));
    const std::string compressed =
        pack(13, 9, 0) + planar + pack(1) + withLength("Foam") + pack(2) + offsets({{0, 1}}) + kIds + pack(0);

    // Both kinds of record must lead to the same positions, IDs and bounds.
    for (const std::string& record : {compressed, kFloatParticles}) {
        ASSERT_EQ(loadBytes(ovrFile(5, record)), ImportResult::Ok);
        CindraFramePartSys* system = frame.findParticleSystem("Foam");
        ASSERT_TRUE(system);
        EXPECT_THAT(particleValues<Vector>(*system, 0), ElementsAre(Vector(1, 2, 3), Vector(-4, 5, 6)));
        // Each 64-bit difference is two symbols, low word first: 5, 0 means 5, and -2, -1 means
        // -2. The IDs are thus 5 and 5 - 2 = 3.
        EXPECT_THAT(particleValues<int64_t>(*system, 10), ElementsAre(5, 3));
        // Particle indices in ascending order of ID: 3 belongs to particle 1 and 5 to particle 0.
        EXPECT_THAT(system->idOrder, ElementsAre(1, 0));
        EXPECT_EQ(frame.particleBounds, (KUtils::Box{{-4, 2, 3}, {1, 5, 6}}));
    }
    // The frame now holds the last record of the loop, the one with plain floats, which alone has
    // ages and user data.
    CindraFramePartSys& system = frame.particleSystems[0];
    EXPECT_THAT(particleValues<float>(system, 3), ElementsAre(9, 8));
    // Bits 0, 3 and 10. Channel 20 is missing because its offset of 2^30 lies far beyond the
    // record's 8 words.
    EXPECT_EQ(system.channelMask, 0x409u);
    EXPECT_EQ(system.systemValue, 77);
    EXPECT_EQ(pack(system.systemData), "userdata");
}

TEST_F(OvrReader, ReadsTheParticleChunkAndDropsChannelsThatAnotherCountOutgrows)
{
    // One system of one particle, with two channels: number 18, whose content is dropped, and the
    // given one with a single vector.
    const auto system = [](const char* name, int channel) {
        return withLength(name) + pack(77, 1) + "userdata" + pack(2, 18, 0) + withLength("unknown") + pack(channel, 0) +
               withLength(pack(Vector(1, 2, 3)));
    };
    Chunks chunks = {{1002, pack(3) + system("A", 0) + system("B", 1) + system("C", 0)}};
    ASSERT_EQ(loadBytes(ovrFile(6, "", chunks)), ImportResult::Ok);
    // B has no positions, so its count is 0 and the numbered access skips it, which makes C number
    // 1. It can still be found by name.
    EXPECT_EQ(frame.getParticleSystemsCount(), 2);
    EXPECT_STREQ(frame.getParticleSystem(1)->getName(), "C");
    EXPECT_EQ(frame.getParticleSystem(2), nullptr);
    EXPECT_EQ(frame.findParticleSystem("B")->getCount(), 0);
    EXPECT_EQ(frame.findParticleSystem("B")->channelMask, 2u);
    EXPECT_THAT(particleValues<Vector>(frame.particleSystems[0], 0), ElementsAre(Vector(1, 2, 3)));

    // The directory says that B has 1000 particles, but its channel holds the 12 bytes of one
    // vector, so the channel is dropped. A has the same count in both places and keeps its
    // channel.
    chunks.push_back({1000, pack(2) + withLength("A") + pack(1, 1, 0) + withLength("B") + pack(1000, 2, 0) +
                                pack(Vector(0), Vector(1), 0)});
    ASSERT_EQ(loadBytes(ovrFile(6, "", chunks)), ImportResult::Ok);
    EXPECT_TRUE(frame.particleSystems[0].hasChannel(0));
    EXPECT_FALSE(frame.particleSystems[1].hasChannel(1));
}

TEST_F(OvrReader, HeaderOnlyReadsParticlesOnlyWhenNoDirectoryBoundsThem)
{
    // No directory gives the bounds here, so the positions must be read even for the header alone.
    // The grid values and the IDs are not.
    const std::string records = pack(1, 4, 3, 1, 2, 3, 5) + kSmokeWords + kFloatParticles;
    ASSERT_EQ(loadBytes(ovrFile(5, records), true), ImportResult::Ok);
    EXPECT_EQ(frame.flags.bits(), 0x14u);
    EXPECT_EQ(frame.packedGridDataSzInts, 1);
    EXPECT_TRUE(frame.hasGridChannel(ChSmoke));
    EXPECT_FALSE(frame.getGridChannel(ChSmoke).valid);
    EXPECT_EQ(frame.particleBounds.pmin, Vector(-4, 2, 3));
    EXPECT_FALSE(frame.particleSystems[0].hasChannel(10));

    // The content of chunk 1002 is not a valid list of systems, so the read succeeds only if it is
    // skipped.
    const Chunks chunks = {{1002, "skipped"},
                           {1000, pack(1) + withLength("Foam") + pack(2, 9, 0, Vector(-9), Vector(9), 0)}};
    ASSERT_EQ(loadBytes(ovrFile(5, records, chunks), true), ImportResult::Ok);
    // The bounds are the directory's -9, not the -4 that the positions in the records would give.
    EXPECT_EQ(frame.particleBounds.pmin, Vector(-9));
    EXPECT_EQ(frame.particleSystems[0].count, 2);
    // The mask promises channels 0 and 3 from the directory alone; no values stand behind it.
    EXPECT_EQ(frame.particleSystems[0].channelMask, 9u);
    EXPECT_FALSE(frame.particleSystems[0].hasChannel(0));
}

TEST_F(OvrReader, DamageGetsItsCodeAndMessage)
{
    const std::string sound = ovrFile(5, pack(3, 1, 2, 3, 5) + kSmokeWords);
    // A particle record of three words and one system, whose count, position offset and
    // sub-records vary.
    const auto particles = [](int count, int offset, const std::string& subRecords) {
        return ovrFile(5,
                       pack(7, 3, Vector(0), 1) + withLength("") + pack(count) + offsets({{0, offset}}) + subRecords);
    };
    // A case that names no message or result expects the general one for a broken file.
    const struct {
        std::string file;
        const char* message = "ImportOvr broken file";
        ImportResult result = ImportResult::BrokenFile;
    } cases[] = {
        {sound.substr(0, sound.size() - 1), "Failed reading the ovro2 file footer!", ImportResult::NoTrailer},
        {"OVRO", "Failed while seeking to ovro2 magic!"},
        {pack(-1, 3) + "OVRO2CDR", "", ImportResult::CannotOpen},
        {pack(INT64_MAX, 4) + "OVRO2CDR", "Failed reading chunk id!"},
        {pack(0, 2000, int64_t(-12), int64_t(0), 4) + "OVRO2CDR"}, // A chunk that leads back to itself.
        {"X" + sound.substr(1), "No ovro header!"},
        {ovrFile(5, pack(3, 1, 2, 3, -5)), "bad packedGridDataSzInts!"},
        {ovrFile(5, pack(3, 1, 2, 3, INT_MAX)), "x41\n"},
        {ovrFile(5, pack(3, -1, -2, 3, 0))},
        {ovrFile(5, pack(3, INT_MAX, INT_MAX, INT_MAX, 0))},
        {ovrFile(5, pack(3, 1, 2, 3, 5) + kSmokeWords + pack(12, -1))},
        {ovrFile(5, "", {{1000, pack(INT_MAX)}})},
        {particles(1, 1, pack(0))},
        {particles(1, -2, pack(0))},
        {particles(1, 0, pack(4)), "Unknown data chunk!"},
        {particles(3, -1, kIds + pack(0))},
    };
    // Some cases hide behind arithmetic: the sides -1 and -2 give a positive product, and three
    // times INT_MAX overflows. One particle at word 1 would need words 1 to 3 of a record that
    // ends at word 2. An offset of -2 is damage, since only -1 means absent. Three particles with
    // two IDs do not match.
    for (const auto& damaged : cases) {
        SCOPED_TRACE(&damaged - cases);
        const TestSupport::LogCapture log;
        EXPECT_EQ(loadBytes(damaged.file), damaged.result);
        EXPECT_THAT(log.text(), HasSubstr(damaged.message));
        // The same frame is used for every case, so each failure must leave it empty, without grid
        // data or path.
        EXPECT_FALSE(frame.packedGridData);
        EXPECT_TRUE(frame.path.empty());
    }
    // After all those failures the same frame must still take a sound file.
    EXPECT_EQ(loadBytes(sound), ImportResult::Ok);
    EXPECT_EQ(ImportOvr(folder.file("none.ovr").c_str(), &frame, false, false, nullptr), ImportResult::CannotOpen);
}

TEST_F(OvrReader, ADamagedSystemCountCostsNoMoreMemoryThanTheFileCouldFill)
{
    // A system takes at least 24 bytes in the particle chunk and 140 in a particle record, and far more in memory.
    const std::string padding(64 << 10, '\0');
    // 65536 / 17 = 3855 systems, while the padding has room for only 2730 of 24 bytes or 468 of
    // 140. The count is therefore impossible in both files.
    const int32_t count = int32_t(padding.size() / 17);
    std::atomic<bool> refused = false;
    // The flag tells whether an allocation was refused. It has to stay false: the count must be
    // turned down before memory is asked for, not because there was none.
    KUtils::setMemoryShortageFlag(&refused);
    // Destroyed before the flag it disconnects, because it is declared after it.
    const KUtils::ScopeExit disconnect([] { KUtils::setMemoryShortageFlag(nullptr); });
    const TestSupport::LimitAllocationSize smallMultipleOfTheFile(16 * padding.size());

    for (const std::string& file :
         {ovrFile(6, "", {{1002, pack(count) + padding}}), ovrFile(5, pack(7, 0, count) + padding)}) {
        EXPECT_EQ(loadBytes(file), ImportResult::BrokenFile);
        // Also clears the flag for the next file.
        EXPECT_FALSE(refused.exchange(false));
    }
}

TEST_F(OvrReader, ReadingCostsNoMoreMemoryThanThreeTimesTheFileAndAnAllowance)
{
    // Counts that the file's bytes could fill, but whose systems or values would take far more in memory.
    constexpr int64_t kAllowance = int64_t{150} << 20;
    const auto zeros = [](size_t bytes) { return std::string(bytes, '\0'); };
    // The smallest system in a particle record: 4 bytes for the empty name, 4 for the count, 128
    // of offsets and 4 for the end, 140 in all.
    const auto systemWithPositions = [](int32_t count) {
        return withLength("") + pack(count) + offsets({{0, 0}}) + pack(0);
    };
    // A record of 2^18 words, or 1 MiB, that 300 systems share. Copies for all of them would take
    // about 300 MiB, from a file of little more than 1 MiB.
    std::string sharedWords = pack(7, 1 << 18) + zeros(1 << 20) + pack(300);
    for (int system = 0; system < 300; ++system)
        sharedWords += systemWithPositions((1 << 18) / 3); // Each copies the same megabyte.
    // At 8 bytes each, these IDs alone would take 240 MB, well over the allowance, while the
    // stream holds only two.
    const int32_t manyParticles = 30'000'000;
    const std::string ids = withLength(pack(uint8_t(8), -2, std::array<uint8_t, 4>{7, 2, 0, 1}));
    const std::string files[] = {
        ovrFile(6, "", {{1000, pack(1 << 17) + zeros(16 << 17) + zeros(28)}}),
        ovrFile(6, "", {{1002, pack(1 << 17) + zeros(24 << 17)}}),
        ovrFile(5, pack(7, 0, 90'000) + zeros(140 * 90'000)),
        ovrFile(5, sharedWords),
        ovrFile(5, pack(7, 0, 1) + withLength("") + pack(manyParticles) + offsets({}) + pack(2) + ids + pack(0)),
        ovrFile(6, "", {{1002, pack(1) + withLength("") + pack(0, manyParticles) + "userdata" + pack(1, 0, 2, 4, 0)}}),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(&file - files);
        const TestSupport::GrantedBytes granted;
        const TestSupport::LogCapture log;
        // Either result is fine as long as the memory stays in bounds. Reading everything makes
        // the frame produce the values that it prepares on demand.
        if (loadBytes(file) == ImportResult::Ok)
            TestSupport::readEverything(frame);
        EXPECT_LE(granted.count(), 3 * std::ssize(file) + kAllowance);
    }
}

// The query captures nothing, so the counter it updates must live outside the test.
std::atomic<int> abortQuestions = 0;

TEST_F(OvrReader, AnAbortEndsTheReadAtItsFirstQuestion)
{
    const auto zeros = [](size_t bytes) { return std::string(bytes, '\0'); };
    constexpr int32_t kItems = 100'000;
    // Answers yes from the first question on, provided the counter starts at 0 for each file.
    KUtils::setAbortQuery([] { return ++abortQuestions > 0; });
    const KUtils::ScopeExit disconnect([] { KUtils::setAbortQuery(nullptr); });

    // Long lists of chunks, records, ranges and particle systems.
    const std::string files[] = {
        ovrFile(6, "", {{1003, pack(kItems) + zeros(12 * kItems)}}),
        ovrFile(6, "", {{1004, pack(kItems) + zeros(12 * kItems)}}),
        ovrFile(6, "", {{1000, pack(kItems / 4) + zeros(16 * (kItems / 4)) + zeros(28)}}),
        ovrFile(6, "", {{1002, pack(kItems / 4) + zeros(24 * (kItems / 4))}}),
        ovrFile(5, pack(7, 0, kItems / 4) + zeros(140 * (kItems / 4))),
        ovrFile(5, "",
                {{1002, pack(1) + withLength("") + pack(0, 0) + "userdata" + pack(kItems) +
                            [&] {
                                // Channels of number -1 without content, 12 bytes each.
                                std::string channels;
                                for (int channel = 0; channel < kItems; ++channel)
                                    channels += pack(-1, 0, 0);
                                return channels;
                            }()}}),
        ovrFile(5,
                [] {
                    // The same frame number record over and over, 8 bytes each time.
                    std::string records;
                    for (int record = 0; record < kItems; ++record)
                        records += pack(4, record);
                    return records;
                }()),
        ovrFile(6, "", Chunks(kItems, {1001, pack(0)})),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(&file - files);
        abortQuestions = 0;
        const TestSupport::LogCapture log;
        EXPECT_EQ(loadBytes(file), ImportResult::CannotOpen); // Which a loader does not remember as a failure.
        // A count of 0 would mean that a long list was read without asking, and more than 1 that
        // the reader went on after a yes.
        EXPECT_EQ(abortQuestions, 1);
        EXPECT_THAT(log.text(), HasSubstr("ImportOvr aborted"));
    }
}

TEST_F(OvrReader, ReadsHonestParticlesThatDecodeToFarMoreThanTheFile)
{
    // Equal positions, whose stream of one constant block holds any number of them, and IDs counting up from 1, each
    // the two raw symbols 1 and 0 of one bit. Their values, and the scratch copies of the positions, take more than
    // the allowance.
    const auto equalPositions = [](int32_t count) {
        // One constant stands for three coordinates of every particle. The first 11 bytes are the
        // marker, the mode, the count and the value; the chunk below takes just those and leaves
        // out the last byte.
        return pack(uint16_t(0xFC01), uint8_t(1), 3 * count, 2.0f, uint8_t(0));
    };
    const auto idsFromOne = [](int32_t count) {
        // The byte 0x55 is 1, 0, 1, 0 and so on from its lowest bit, hence four differences of 1.
        // The count must be divisible by 4.
        return pack(2) + withLength(pack(uint8_t(1), 0) + std::string(count / 4, '\x55'));
    };
    // The positions take 84 MB and a scratch copy as much again, together more than the allowance
    // of 150 MiB.
    constexpr int32_t kCount = 7'000'000;
    const std::string positions = equalPositions(kCount);
    const std::string files[] = {
        ovrFile(6, "",
                {{1002, pack(1) + withLength("Foam") + pack(0, kCount) + "userdata" +
                            pack(1, 0, int32_t(ParticleCompression::SGPlanar), 11) + positions.substr(0, 11)}}),
        ovrFile(5, pack(13, 3) + positions + pack(1) + withLength("Foam") + pack(kCount) + offsets({{0, 0}}) +
                       idsFromOne(kCount) + pack(0)),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(&file - files);
        ASSERT_EQ(loadBytes(file), ImportResult::Ok);
        CindraFramePartSys& system = frame.particleSystems[0];
        ASSERT_EQ(system.getCount(), kCount);
        const auto* values = static_cast<const Vector*>(system.getChannelData(ParticleChannels::Position, true));
        ASSERT_NE(values, nullptr);
        // The last particle shows that the constant was spread over the whole channel.
        EXPECT_EQ(values[kCount - 1], Vector(2, 2, 2));
        // Drops the decoded systems before the next file is read.
        frame.particleSystems.clear();
    }

    // At 8 bytes each the IDs take 192 MB, from a stream of 6 MB.
    constexpr int32_t kManyIds = 24'000'000;
    ASSERT_EQ(loadBytes(ovrFile(5, pack(7, 0, 1) + withLength("Foam") + pack(kManyIds) + offsets({}) +
                                       idsFromOne(kManyIds) + pack(0))),
              ImportResult::Ok);
    // The IDs count from 1 and the indices from 0.
    EXPECT_EQ(frame.particleSystems[0].findById(kManyIds), kManyIds - 1);
}

TEST_F(OvrReader, CountsTheSystemsOfTheDirectoryAndOfTheParticleChunkOnce)
{
    // Each list names the same systems, which together take more than half of what the file may cost.
    CacheWriter::Frame source;
    constexpr int kSystems = 30'000;
    for (int i = 0; i < kSystems; ++i)
        source.addParticles("S" + std::to_string(i), {Vector(1, 2, 3)});
    load(source);
    ASSERT_EQ(frame.particleSystems.count(), kSystems);
    // If the systems were charged for both lists, the limit would be reached before the last one,
    // so that is the one to look at.
    EXPECT_THAT(particleValues<Vector>(frame.particleSystems[kSystems - 1], ParticleChannels::Position),
                ElementsAre(Vector(1, 2, 3)));
}

TEST_F(OvrReader, SurvivesAnyFieldBeingOutOfRange)
{
    using enum CacheWriter::ParticleLayout;
    // A damaged count or size must not turn into a request for more than 1 MiB.
    const TestSupport::LimitAllocationSize limit(1 << 20);
    const TestSupport::LeakCheck leaks;

    const auto read = [&](const std::string& bytes) {
        const std::string path = folder.file("damaged.ovr");
        std::filesystem::remove(folder.path() / "damaged.ovr"); // Some file systems flush a file that is overwritten.
        TestSupport::writeFile(path, bytes);
        for (const bool headerOnly : {false, true}) {
            // A new frame for each read, destroyed at once, so that nothing carries over from one
            // damaged file to the next.
            CindraFrameData damaged;
            // A damaged file may still be accepted; then everything in it must be readable without
            // harm.
            if (damaged.loadFile(path.c_str(), nullptr, 0.0, true, headerOnly) == ImportResult::Ok)
                TestSupport::readEverything(damaged);
        }
    };
    for (const auto& [version, layout] : {std::pair{3, CompressedRecord}, {6, Chunk}}) {
        const std::string sound = CacheWriter::encode(TestSupport::sampleFrame(version, layout));
        // The bound keeps all four bytes inside the file, so its length does not change.
        for (size_t i = 0; i + 4 <= sound.size(); ++i) {
            // Many fields are unaligned, so every position is tried, each with one of the values in turn.
            const int32_t values[] = {-1, 0, INT_MAX, INT_MIN, 1000};
            // Works on a copy, so just one place is damaged at a time. The five values do not keep
            // step with fields of four bytes, so neighbouring aligned fields get different ones.
            read(std::string(sound).replace(i, 4, pack(values[i % std::size(values)])));
        }
    }
}

/// What a reader made of a file, in a form by which two reads compare.
std::string contentsOf(CindraFrameData& frame)
{
    std::ostringstream out;
    out << frame.channelFlags << ' ' << frame.resolution.x << 'x' << frame.resolution.y << 'x' << frame.resolution.z
        << ' ' << frame.infoString.view();
    // Widened before multiplying, so that large sides cannot overflow an int.
    const int64_t cells = int64_t(frame.resolution.x) * frame.resolution.y * frame.resolution.z;
    for (int channel = 0; channel < kSlotCount; ++channel)
        if (const float* values = frame.getGridChannelData(channel))
            out << ' ' << channel << ':' << std::accumulate(values, values + cells, 0.0);
    // Particles are compared by name, count and the channels that can be supplied, not by their
    // values.
    for (CindraFramePartSys& system : frame.particleSystems) {
        out << '\n' << system.name.view() << ' ' << system.count;
        for (int channel = 0; channel < ParticleChannels::kCount; ++channel)
            if (system.getChannelData(channel, false))
                out << ' ' << channel;
    }
    return out.str();
}

TEST_F(OvrReader, RunningOutOfMemoryLeavesNothingBehind)
{
    for (const auto layout : {CacheWriter::ParticleLayout::Chunk, CacheWriter::ParticleLayout::CompressedRecord}) {
        CacheWriter::write(path, TestSupport::sampleFrame(3, layout));
        CindraFrameData sound;
        // The reference read runs before any allocation is made to fail.
        ASSERT_EQ(ImportOvr(path.c_str(), &sound, true, false, nullptr), ImportResult::Ok);
        const std::string expected = contentsOf(sound);

        TestSupport::forEachFailingAllocation([&](const auto& failure) {
            CindraFrameData starved;
            const ImportResult result = ImportOvr(path.c_str(), &starved, true, false, nullptr);
            // Asked right after the import, because readEverything below allocates too and may be
            // what meets the failure.
            const bool failedInRead = failure.happened();
            EXPECT_TRUE(failedInRead || result == ImportResult::Ok);
            // An empty string that gets no block makes do without one until it grows, so a read may succeed anyway;
            // then it must have read everything.
            if (failedInRead && result == ImportResult::Ok) {
                EXPECT_EQ(contentsOf(starved), expected);
            }
            // Whatever the import left, complete or partial, must still answer every access.
            TestSupport::readEverything(starved);
        });
    }
}

TEST(ChannelRemap, OnlyNamedChannelsGetASource)
{
    ChannelRemap remap;
    EXPECT_FALSE(parseChannelRemap("", remap));
    // Slots 26 and -1 lie outside the 26 entries of the remap, and the name for slot 2 is unknown.
    // These entries are dropped without making the parse fail.
    ASSERT_TRUE(parseChannelRemap("1,Smoke_cdr;2,nonsense;26,Fuel_cdr;-1,Fuel_cdr;25,Viscosity_cdr", remap));
    // Starts as all zeros, and 0 stands for a slot without a source.
    ChannelRemap expected{};
    expected[1] = ChSmoke;
    expected[25] = ChVisc;
    EXPECT_EQ(remap, expected);

    EXPECT_THAT(defaultGridMappings().ptr(), testing::StartsWith("1,Temperature_cdr;2,Smoke_cdr;4,VelocityX_cdr;"));
    parseChannelRemap(defaultGridMappings().ptr(), remap);
    // The default mapping gives each slot its own number as source; slots 3, 11, 12, 13 and 18
    // have none and stay 0.
    EXPECT_THAT(remap,
                ElementsAre(0, 1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 14, 15, 16, 17, 0, 19, 20, 21, 22, 23, 24, 25));
}

} // namespace
