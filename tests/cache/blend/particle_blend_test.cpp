/*
 * Blends the particle systems of two frames and checks which particles remain, where they are and
 * what channels they carry. Each test fills the source frames, calls blend() with a weight from
 * the first frame towards the second, and reads the first blended system through system() and
 * positions(). Particles found in both frames are interpolated, while those of one frame move
 * along their velocity and come or go by a selection value that depends on their ID.
 */
#include "cache/blend/particle_blend.h"
#include "tests/cache/blend/blend_fixture.h"

#include <numeric>

using testing::ElementsAre;
namespace PC = ParticleChannels;

namespace {

class ParticleBlendTest : public BlendFixture {
protected:
    /// `count` particles at one point, with IDs from `firstId` on.
    static CindraFramePartSys& addCrowd(CindraFrameData& frame, int count, int64_t firstId, const Vector& position)
    {
        std::vector<int64_t> ids(count);
        std::iota(ids.begin(), ids.end(), firstId);
        CindraFramePartSys& system = addParticles(frame, "Foam", std::vector(count, position), ids);
        setParticleChannel(system, PC::Velocity, std::vector(count, Vector(8, 0, 0)));
        return system;
    }

    CindraFramePartSys& system() { return blended->particleSystems[0]; }
    std::vector<Vector> positions() { return particleChannel<Vector>(system(), PC::Position); }
};

TEST(ParticleSelection, HasKnownValues)
{
    // The survivor counts in the tests below rest on these values. A low one means leaving the
    // first frame early and entering from the second late, which is why ID 2 is used for particles
    // that must be absent.
    EXPECT_NEAR(particleSelectionValue(0), 0.798528f, 1e-6f);
    EXPECT_NEAR(particleSelectionValue(1), 0.942291f, 1e-6f);
    EXPECT_NEAR(particleSelectionValue(2), 0.086053f, 1e-6f);
}

TEST_F(ParticleBlendTest, PairsByIdWhateverTheOrderAndDropsSinglesWithoutVelocity)
{
    b.gridTransform.offset = {-2, 0, 0}; // B's voxel 0 is A's voxel 2.
    CindraFramePartSys& ofA = addParticles(a, "Foam", {{4, 0, 0}, {0, 0, 0}, {9, 9, 9}}, {INT64_MAX, -3, 5});
    setParticleChannel<float>(ofA, PC::Size, {1, 2, 3});
    setParticleChannel<int32_t>(ofA, PC::FirstInteger, {10, 20, 30});
    CindraFramePartSys& ofB = addParticles(b, "Foam", {{2, 4, 0}, {6, 0, 8}}, {-3, INT64_MAX});
    setParticleChannel<float>(ofB, PC::Size, {6, 9});
    setParticleChannel<int32_t>(ofB, PC::FirstInteger, {21, 11});

    // ID -3 goes from (0, 0, 0) to (2, 4, 0), which the offset makes (4, 4, 0), and a quarter of
    // the way is (1, 1, 0). Its size is 2 + 0.25 * (6 - 2) = 3. The result is sorted by signed ID,
    // and ID 5 has no partner.
    ASSERT_EQ(blend(0.25f), CacheLoadCode::NewFrame);
    EXPECT_THAT(particleChannel<int64_t>(system(), PC::Id), ElementsAre(-3, INT64_MAX));
    EXPECT_THAT(positions(), ElementsAre(Vector(1, 1, 0), Vector(5, 0, 2)));
    EXPECT_THAT(particleChannel<float>(system(), PC::Size), ElementsAre(3, 3));
    EXPECT_THAT(particleChannel<int32_t>(system(), PC::FirstInteger), ElementsAre(20, 10));
    EXPECT_EQ(system().channelMask, ofA.channelMask);

    // Integers are not mixed but taken from the nearer frame.
    blend(0.75f);
    EXPECT_THAT(particleChannel<int32_t>(system(), PC::FirstInteger), ElementsAre(21, 11));
}

TEST_F(ParticleBlendTest, DyingParticlesThinOutAndFlyOn)
{
    b.params.stepNumber = 1;
    addCrowd(a, 1000, 0, {1, 1, 1});
    addCrowd(b, 1, int64_t{1} << 32 | 2, {}); // Selected like ID 2, so it appears only close to B.

    // About 1 - weight of the thousand remain. They fly on from x = 1 to 3 at half weight and to 2
    // at a quarter.
    for (const auto& [weight, survivors] : {std::pair(0.5f, 509), std::pair(0.25f, 748)}) {
        blend(weight);
        EXPECT_EQ(positions(), std::vector(survivors, Vector(1 + 4 * weight, 1, 1)));
    }

    a.params.stepNumber = 2; // Played backwards.
    blend(0.25f);
    EXPECT_EQ(positions().front(), Vector(0, 1, 1));
}

TEST_F(ParticleBlendTest, NewbornsGoBackNoFurtherThanTheirAge)
{
    b.params.stepNumber = 1;
    b.params.time = 0.5;
    addCrowd(a, 1, 2, {}); // Gone at this weight.
    // IDs 0 and 1 have high selection values, so both are present at half weight. The older one
    // goes back by 0.5 * 0.375 * 8 = 1.5, to 3.5.
    setParticleChannel<float>(addCrowd(b, 2, 0, {5, 0, 0}), PC::Age, {0.125f, 0.375f});

    blend(0.5f);
    EXPECT_THAT(positions(), ElementsAre(Vector(5, 0, 0), Vector(5 - 0.5f * 0.375f * 8, 0, 0)));
}

TEST_F(ParticleBlendTest, LoopBlendKeepsAShareOfEachFrameInTheCommonGrid)
{
    b.gridTransform.offset = {3, 0, 0};
    setParticleChannel(addCrowd(a, 1000, 0, {1, 1, 1}), PC::Viscosity, std::vector(1000, 1.0f));
    setParticleChannel(addCrowd(b, 1000, 0, {2, 2, 2}), PC::Viscosity, std::vector(1000, 1.0f));

    blend(0.25f, GridBlend::Interpolate, ParticleBlend::ByOrder);
    // The IDs match, yet nothing is paired or moved by its velocity: 748 particles of one frame
    // and 252 of the other make up the thousand. The common grid starts 3 voxels before the first
    // frame's, so x = 1 becomes 4.
    std::vector expected(748, Vector(4, 1, 1));
    expected.resize(1000, Vector(2, 2, 2));
    EXPECT_EQ(positions(), expected);
    EXPECT_FALSE(system().hasChannel(PC::Viscosity));
}

TEST_F(ParticleBlendTest, NamesTheSystemsWithoutIdsAndSkipsThoseOfOneFrame)
{
    // Neither system here has IDs. That "Splash" has one in the other frame does not help, and
    // "OnlyInA" goes unnamed as it has no partner.
    for (const char* name : {"Mist", "OnlyInA", "Splash"})
        addParticles(a, name, {{}}, {});
    addParticles(b, "Splash", {{}}, {1});
    addParticles(b, "Mist", {{}}, {});

    for (const ParticleBlend method : {ParticleBlend::ById, ParticleBlend::ByOrder}) {
        EXPECT_EQ(blend(0.5f, GridBlend::Interpolate, method), CacheLoadCode::MissingParticleIds);
        EXPECT_STREQ(result.message.ptr(), "Mist, Splash");
        // The two systems still count among all systems, but not among the usable ones.
        EXPECT_EQ(blended->getAllParticleSystemsCount(), 2);
        EXPECT_EQ(blended->getParticleSystemsCount(), 0);
    }
}

} // namespace
