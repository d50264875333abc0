/*
 * Tests how encoded particle channels become the values, id lookups and bounds that callers see.
 * Some tests write a whole frame with CacheWriter and load it through the fixture, others fill a
 * bare CindraFramePartSys by hand. In the hand-filled systems the bytes are decoded when values
 * are asked for, so the checks read first and then inspect the state left behind.
 */
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/streams.h"
#include "tests/cache/loaded_frame.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <thread>

using CacheWriter::ParticleLayout;
using KUtils::Vector;
using testing::ElementsAre;
using testing::HasSubstr;
using enum ParticleCompression;

namespace {

using ParticleSystems = LoadedFrameTest;

// Callers set the particle count first, since decoding measures the bytes against it. A failed
// ASSERT leaves only this helper, not the calling test.
void setCompressed(CindraFramePartSys& system, int channel, ParticleCompression method, const std::string& bytes)
{
    system.channelRecords[channel].method = method;
    ASSERT_TRUE(system.channelRecords[channel].compressed.assign(bytes));
    system.channelMask |= 1u << channel; // As the reader marks it.
}

TEST_F(ParticleSystems, EveryMethodAndLayoutGivesTheSameParticlesToEveryThread)
{
    const TestSupport::ScopedThreadPool pool;
    std::vector<Vector> positions;
    std::vector<int64_t> ids;
    for (int i = 0; i < 33; ++i) {
        positions.push_back({float(i), -0.37f * float(i), 1.0f / float(i + 1)});
        // 7 and 33 share no factor, so the ids are distinct but out of order: particles 0, 4 and 5
        // get -5, 23 and -3 times 2^31. As all are multiples of 2^31, id + 1 is never an id, which
        // the failing lookup below relies on.
        ids.push_back(int64_t(i * 7 % 33 - 5) << 31);
    }

    const std::pair<ParticleLayout, ParticleCompression> forms[] = {
        {ParticleLayout::Chunk, Stored},           {ParticleLayout::Chunk, Zip},
        {ParticleLayout::Chunk, SGInterleaved},    {ParticleLayout::Chunk, SGPlanar},
        {ParticleLayout::Chunk, ZipBitPlanes},     {ParticleLayout::FloatRecord, Stored},
        {ParticleLayout::CompressedRecord, Stored}};
    for (const auto& [layout, method] : forms) {
        SCOPED_TRACE(testing::Message() << "layout " << int(layout) << ", method " << int(method));
        CacheWriter::Frame source;
        source.particleLayout = layout;
        // A group without particles yields no system, so Foam is expected alone at index 0.
        source.addParticles("Empty", {}, method);
        source.addParticles("Foam", positions, method).add(ParticleChannels::Id, ids, ZipBitPlanes).coding.blocks = 3;
        load(source);
        ASSERT_EQ(frame.getParticleSystemsCount(), 1);

        const auto check = [&] {
            CindraFramePartSys& system = *frame.getParticleSystem(0);
            EXPECT_EQ(particleValues<Vector>(system, ParticleChannels::Position), positions);
            for (int i = 0; i < system.getCount(); ++i) {
                EXPECT_EQ(system.findById(ids[i]), i);
                EXPECT_EQ(system.findById(ids[i] + 1), -1);
            }
        };
        // Each jthread joins on destruction, at the end of the round, before the next load
        // replaces the frame being read.
        const std::jthread threads[] = {std::jthread(check), std::jthread(check), std::jthread(check)};
    }
}

TEST(ParticleSystem, BitPlanesRunFromTheLeastSignificant)
{
    std::array<uint32_t, 2 * 32> planes{}; // Two words in each, for 33 particles.
    planes[0] = 1 << 4;                    // Bit 0 of particle 4.
    // Plane b starts at word 2b, so word 7 is the second word of plane 3. Its bit 0 stands for
    // particle 32, which gets 1 << 3 = 8.
    planes[2 * 3 + 1] = 1;                 // Bit 3 of particle 32.
    planes[2 * 31] = 1 << 4;               // Bit 31 of particle 4.

    CindraFramePartSys system;
    system.setCount(33);
    setCompressed(system, 12, ZipBitPlanes, CacheWriter::deflateZip(CacheWriter::pack(planes)));

    std::vector<uint32_t> expected(33);
    expected[4] = 0x80000001;
    expected[32] = 8;
    EXPECT_EQ(particleValues<uint32_t>(system, 12), expected);
    EXPECT_TRUE(system.channelRecords[12].compressed.empty());
}

TEST(ParticleSystem, AChannelWithTooFewValuesIsDroppedButOneOfAnUnknownMethodIsKept)
{
    // One value short of the 33 particles set below.
    const std::vector<uint32_t> words(32, 0x3F800000);
    for (const ParticleCompression method : {Stored, Zip, SGInterleaved, SGPlanar, ZipBitPlanes}) {
        const TestSupport::LogCapture log;
        CindraFramePartSys system;
        system.setCount(33);
        setCompressed(system, 3, method, CacheWriter::encodeParticleChannel({3, words, method}, method, {}));
        EXPECT_EQ(system.getChannelData(3, false), nullptr);
        EXPECT_FALSE(system.hasChannel(3));
        EXPECT_TRUE(system.hasFailedChannel());
        EXPECT_THAT(log.text(),
                    HasSubstr("decompressing particle channel 3 with method " + std::to_string(int(method))));
    }

    CindraFramePartSys system;
    system.setCount(1);
    // Four bytes would suffice for one 32-bit value, so it is the method that makes this fail, not
    // the size.
    setCompressed(system, 3, ParticleCompression(5), "1234");
    EXPECT_FALSE(system.decompressChannel(3, true));
    EXPECT_FALSE(system.decompressChannel(3, true)) << "the first try left undefined values behind";
    EXPECT_TRUE(system.hasChannel(3));
}

TEST(ParticleSystem, OnlyIdsThatDoNotAscendNeedAnOrder)
{
    CindraFramePartSys system;
    system.setCount(3);
    EXPECT_EQ(system.findById(0), -1);

    ASSERT_TRUE(system.setChannelData(ParticleChannels::Id, std::array<int64_t, 3>{3, 7, 9}.data(), 24));
    EXPECT_EQ(system.findById(3), 0);
    EXPECT_EQ(system.findById(4), -1);
    EXPECT_TRUE(system.idOrder.empty());

    // New ids must also discard what was known of the old order: id 3 moves from index 0 to 1. The
    // order lists particle indices by rising id, so 3, 7, 9 give 1, 0, 2.
    ASSERT_TRUE(system.setChannelData(ParticleChannels::Id, std::array<int64_t, 3>{7, 3, 9}.data(), -1));
    EXPECT_EQ(system.findById(3), 1);
    EXPECT_THAT(system.idOrder, ElementsAre(1, 0, 2));
}

TEST_F(ParticleSystems, BoundsLeaveOutParticlesWhoseCoordinatesSumTooFar)
{
    const TestSupport::ScopedThreadPool pool;
    const TestSupport::LogCapture log;
    CacheWriter::Frame source;
    source.particleLayout = ParticleLayout::FloatRecord;
    source.writeParticleDirectory = false;
    // The sum decides, not the single coordinate: 50000 + 50000 is too far, while Foam's -1e6 +
    // 1e6 + 7 = 7 passes. NaN and infinity carry over into the sum.
    source.addParticles("Spray", {{1, 2, 3}, {NAN, 0, 0}, {50000, 50000, 0}, {0, -INFINITY, 0}});
    source.addParticles("Foam", {{-1e6f, 1e6f, 7}});
    load(source);

    EXPECT_EQ(frame.particleBounds, (KUtils::Box{{-1e6f, 2, 3}, {1, 1e6f, 7}}));
    EXPECT_EQ(log.text(), "#bad particles found in group Spray, count:3\n");
}

} // namespace
