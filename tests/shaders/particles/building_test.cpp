/*
 * Builds render particles from small made-up systems and checks each stage: collecting,
 * multiplying the count, trimming bubble sizes and filling a fog grid. A system is collected
 * either in one go or in two passes, first to raw particles and then to records, and multiplying
 * or fog setup works on the raw ones. Expected values come from brute force or short formulas.
 * Several tests run with a thread pool, where the outcome must not depend on the number of jobs
 * and a job that fails must not leave the others waiting.
 */
#include "tests/support/heap.h"
#include "tests/support/recording_progress.h"
#include "tests/support/test_particles.h"
#include "tests/support/thread_pool.h"

#include <numeric>
#include <set>

namespace {

using namespace TestSupport;
using KUtils::Vector;
using enum CollectPass;
using enum ParticleMode;

// Copies the array's memory as text, so that arrays can be compared bit by bit and kept in a set.
template <typename Array>
std::string bytesOf(const Array& array)
{
    return {reinterpret_cast<const char*>(array.begin()), reinterpret_cast<const char*>(array.end())};
}

std::vector<float> radiiOf(const TestParticleShader& shader)
{
    // `getChannel` writes one radius per particle into this buffer, so it has to be sized first.
    std::vector<float> radii(shader.getParticleCount());
    EXPECT_TRUE(shader.getChannel("radii", radii.data()));
    return radii;
}

TEST(ParticleCollection, AFractionKeepsTheSameParticlesByTheirIds)
{
    ArrayParticles numbered(std::vector(100'000, Vector{}), std::vector(100'000, 0.0f));
    // Sizes count up from 1, so the radius of a kept particle tells which one it was. Whole
    // numbers this small are exact as floats.
    std::iota(numbered.sizes.begin(), numbered.sizes.end(), 1.0f);
    const auto keep = [&](float fraction) {
        TestParticleShader shader(Points);
        shader.options.cntmul = fraction;
        shader.collect(numbered);
        return radiiOf(shader);
    };
    const std::vector<float> half = keep(0.5f), quarter = keep(0.25f);
    // The choice is by id and not by chance, so the counts are fixed numbers near a half and a
    // quarter rather than exact shares.
    EXPECT_EQ(half.size(), 49912u);
    EXPECT_EQ(quarter.size(), 24866u);
    // `includes` needs both lists in ascending order, so this also relies on collecting keeping
    // the order of the system.
    EXPECT_TRUE(std::ranges::includes(half, quarter));
}

TEST(ParticleCollection, VelocitiesStayPairedForAnyJobCountWhenSomeSystemsHaveNone)
{
    const ScopedThreadPool pool;
    ArrayParticles still = ArrayParticles::cloud(5000, 10, 1), moving = ArrayParticles::cloud(9000, 10, 1, 2);
    // With the velocity equal to the position, a pair that has come apart shows at once.
    moving.velocities = moving.positions;

    std::set<std::string> results;
    for (const int jobs : {1, 3, 8}) {
        TestParticleShader shader(Cells);
        shader.velocityWanted = true;
        shader.options = {.szvar = 0.5f, .pvar = 0.5f};
        // The system with velocities comes between two without, so a gap left by either neighbour
        // would shift the pairs.
        for (ArrayParticles* system : {&still, &moving, &still})
            shader.collect(*system, SystemToRecords, jobs);

        const RenderParticles& all = shader.particles;
        ASSERT_EQ(all.velocities.count(), 19000);
        // Particles 5000 to 13999 come from the moving system. The others must have a zero
        // velocity, not a missing one.
        for (int i = 0; i < all.count(); ++i)
            ASSERT_EQ(all.velocities[i], i >= 5000 && i < 14000 ? all.spheres[i].center : Vector{}) << i;
        results.insert(bytesOf(all.spheres));
    }
    // One entry means that 1, 3 and 8 jobs produced the same bytes.
    EXPECT_EQ(results.size(), 1u);
}

TEST(ParticleCollection, AJobThatRunsOutOfMemoryStopsTheOthersWaitingForIt)
{
    const ScopedThreadPool pool;
    ArrayParticles system = ArrayParticles::cloud(30'000, 10, 1);
    struct Case {
        int64_t mostBytes;
        const char* what;
    };
    // Three jobs share 30,000 particles. Positions of three floats alone take 120,000 bytes per
    // job and 360,000 together, so the first limit stops a job in its own share and the second
    // only stops the joint array.
    for (const Case& shortage : {Case{20'000, "a job's own share does not fit"},
                                 Case{200'000, "each share fits, but all of them together do not"}}) {
        TestParticleShader shader(Points);
        RecordingProgress watchdog;
        watchdog.abortAtPoll = 5000; // Ends, in a few seconds, a pass whose jobs would otherwise wait for ever.
        {
            // The limit ends with this block, before the checks below may need memory for their
            // messages.
            const LimitAllocationSize limit(shortage.mostBytes);
            shader.collect(system, SystemToRaw, 3, &watchdog);
        }
        EXPECT_TRUE(shader.abortFlag) << shortage.what;
        // Fewer polls than the watchdog allows means that the pass ended by itself and was not cut
        // off.
        EXPECT_LT(watchdog.polls, watchdog.abortAtPoll) << shortage.what;
    }
}

TEST(ParticleCollection, SizesFollowTheSettings)
{
    // The NaN size and the ages below zero, beyond the table and NaN are there on purpose; the
    // cases below show what becomes of them.
    ArrayParticles system(std::vector(4, Vector{}), {1, 2, 3, NAN});
    system.ages = {-5, 1.9f, 1e30f, NAN};
    const struct {
        CollectSettings options;
        ParticleFlags flags;
        std::vector<float> radii;
    } cases[] = {
        {{.szmul = 2, .szadd = -2}, {}, {2, 4}},
        {{.szmul = 7, .ignoresize = true}, {}, {7, 7, 7, 7}},
        {{.szmul_pa = true}, {}, {10, 40, 90}},
        {{.szlimit = 2}, ParticleFlag::OnlyUpToSizeLimit, {1, 2}},
        {{.szlimit = 2}, ParticleFlag::OnlyAboveSizeLimit, {3}},
    };
    for (const auto& [options, flags, radii] : cases) {
        TestParticleShader shader(Points);
        ASSERT_TRUE(shader.sizeByAge.assign(std::array{10.0f, 20.0f, 30.0f}));
        shader.options = options;
        shader.settings.flags = flags;
        shader.collect(system);
        EXPECT_EQ(radiiOf(shader), radii);
    }
}

TEST(ParticleCollection, AFastPointBecomesOneSmallerPointForEachStretchOfItsPath)
{
    ArrayParticles system({{0, 0, 0}}, {1}, {{7, 0, 0}});
    TestParticleShader shader(Points);
    shader.openShutter();
    shader.options = {.mbstep = 2, .mblimit = 10};
    shader.collect(system);

    // A path of 7 in steps of at most 2 needs 4 stretches. Four points of radius 0.5 cover as much
    // area as one of radius 1: 4 * 0.25 = 1.
    EXPECT_EQ(radiiOf(shader), std::vector(4, 0.5f));
    // The path is centred on the particle, from -3.5 to 3.5, and each stretch is 7 / 4 = 1.75
    // long. Point i must lie in stretch i.
    for (int i = 0; i < shader.getParticleCount(); ++i)
        EXPECT_EQ(std::floor((shader.particles.points[i].position.x + 3.5f) / 1.75f), i);

    shader.clearParticles();
    // A step of zero would ask for endlessly many points, so the limit of 10 decides.
    shader.options.mbstep = 0;
    shader.collect(system);
    EXPECT_EQ(shader.getParticleCount(), 10);
}

TEST(CountMultiplication, NewParticlesLieAmongTheNeighborsAndKeepAConstantField)
{
    const ScopedThreadPool pool;
    constexpr int kCount = 400;
    constexpr Vector kVelocity(1, -2, 3);
    ArrayParticles system = ArrayParticles::cloud(kCount, 10, 1);
    std::fill_n(system.positions.begin(), 8, Vector(5.0f)); // Coincident neighbours all weigh nothing.
    system.velocities.assign(kCount, kVelocity);

    for (const bool blends : {true, false}) {
        TestParticleShader shader(Points);
        shader.velocityWanted = true;
        shader.settings.cntmul_inc_meth = blends;
        shader.collect(system, SystemToRaw);
        // Multiplying works on the raw particles, so it has to come between the two collecting
        // passes.
        ASSERT_EQ(shader.multiplyCount(3, nullptr), 3 * kCount);
        shader.collect(system, RawToRecords, 3);
        ASSERT_EQ(shader.getParticleCount(), 3 * kCount);

        // The originals keep the first 400 places. The new ones follow in pairs, so new particle i
        // belongs to source i / 2.
        for (int i = 0; i < 2 * kCount; ++i) {
            const Vector source = system.positions[i / 2];
            std::vector<float> distances;
            for (const Vector& other : system.positions)
                distances.push_back((other - source).length());
            // The source itself is in the list at distance 0, so entry 5 is its fifth nearest
            // neighbour. For the eight coincident particles that distance is 0 too, and their
            // copies must stay on the spot instead of becoming NaN.
            std::ranges::nth_element(distances, distances.begin() + 5);
            ASSERT_LE((shader.particles.points[kCount + i].position - source).length(), distances[5] + 1e-5f) << i;
            // Any weighted mean of equal velocities is that velocity, so a difference reveals
            // weights that do not add up to one.
            ASSERT_LT((shader.particles.velocities[kCount + i] - kVelocity).length(), 1e-5f) << i;
        }
    }
}

TEST(BubbleSizes, RemovesExactlyTheEnclosedSpheres)
{
    const ScopedThreadPool pool;
    ArrayParticles system = ArrayParticles::cloud(1500, 30, 2.5f);
    // Three of four spheres shrink to a tenth, which leaves many small ones inside big ones.
    for (size_t i = 0; i < system.sizes.size(); ++i)
        system.sizes[i] *= i % 4 ? 0.1f : 1.0f;
    // Spheres 0 and 4 become identical. Neither is larger than the other, yet one of them has to
    // go.
    system.positions[4] = system.positions[0];
    system.sizes[4] = system.sizes[0];
    system.velocities = system.positions;

    std::multiset<float> expected, kept;
    for (size_t i = 0; i < system.sizes.size(); ++i) {
        // Counts the duplicate as enclosed. Both have the same x, so the comparison does not care
        // which one survives.
        bool enclosed = i == 4;
        for (size_t j = 0; j < system.sizes.size(); ++j)
            enclosed |= system.sizes[j] > system.sizes[i] &&
                        (system.positions[i] - system.positions[j]).length() + system.sizes[i] <= system.sizes[j];
        if (!enclosed)
            expected.insert(system.positions[i].x);
    }
    // Makes sure that there was a fair number of spheres to remove.
    ASSERT_LT(expected.size(), 1400u);

    TestParticleShader shader(Cells);
    shader.velocityWanted = true;
    shader.collect(system);
    shader.optimizeSizes(nullptr);
    for (int i = 0; i < shader.getParticleCount(); ++i) {
        kept.insert(shader.particles.spheres[i].center.x);
        // Velocities were set to the positions, so this shows that removal takes both out
        // together.
        ASSERT_EQ(shader.particles.velocities[i], shader.particles.spheres[i].center);
    }
    EXPECT_EQ(kept, expected);
}

TEST(BubbleSizes, ACrowdedSphereShrinksTowardsItsWallsOrVanishes)
{
    // Puts twelve equal spheres around one of radius 1 at the origin, in the directions of the
    // corners of an icosahedron, so that it is crowded evenly from all sides.
    const auto surround = [](float distance, float radius) {
        ArrayParticles system({{}}, {1});
        for (const float a : {-1.0f, 1.0f})
            for (const float b : {-std::numbers::phi_v<float>, std::numbers::phi_v<float>})
                for (const Vector corner : {Vector(0, a, b), Vector(a, b, 0), Vector(b, 0, a)}) {
                    system.positions.push_back(normalize(corner) * distance);
                    system.sizes.push_back(radius);
                }
        return system;
    };
    const auto optimize = [](ArrayParticles system) {
        TestParticleShader shader(Bubbles);
        shader.collect(system);
        shader.optimizeSizes(nullptr);
        return radiiOf(shader);
    };

    std::vector<float> expected(13, 1.0f);
    std::vector<float> radii = optimize(surround(1, 1));
    // The plane midway to each neighbour is at 0.5, but the sphere shrinks only part of the way,
    // to 0.95. `exchange` then sets the entry to 1, so that one comparison can show that the
    // twelve others kept their size.
    EXPECT_NEAR(std::exchange(radii.at(0), 1.0f), 0.95f, 1e-5f);
    EXPECT_EQ(radii, expected);

    // The walls of big neighbours lie behind its centre.
    ArrayParticles squeezed = ArrayParticles::cloud(41, 2, 0);
    // Moves the centres onto a sphere of radius 9.5 around the origin, where the small sphere is
    // put afterwards.
    for (Vector& position : squeezed.positions)
        position = normalize(position - Vector(1.0f)) * 9.5f;
    squeezed.sizes.assign(41, 10.0f);
    squeezed.positions[0] = {};
    squeezed.sizes[0] = 1;
    radii = optimize(squeezed);
    // The plane through the intersection of the spheres is at (90.25 + 1 - 100) / 19 = -0.46, on
    // the far side of the small centre. As 9.5 + 1 is more than 10, no neighbour encloses it, so
    // it must go for lack of room.
    ASSERT_EQ(radii.size(), 40u);
    EXPECT_GT(std::ranges::min(radii), 1.0f);
}

TEST(FogGrid, CoversTheParticlesAndSharesAStreakAmongItsSamples)
{
    // Builds the fog for the given velocity of the middle particle and returns the sum over all
    // cells.
    const auto totalOf = [](const Vector& velocity) {
        // Two specks span the box; the particle in the middle is one cell in radius.
        ArrayParticles system({{0, 0, 0}, {10, 10, 10}, {5, 5, 5}}, {1e-9f, 1e-9f, 1}, {{}, {}, velocity});
        TestParticleShader shader(Fog);
        shader.openShutter();
        shader.collect(system, SystemToRaw);
        shader.setupFogGrid(1, 0.8f);
        EXPECT_EQ(shader.gridSize, (CDRUtils::Vec3i{12, 12, 12}));
        EXPECT_LT((shader.getObjectTransform(0) * Vector(12.0f) - Vector(11.0f)).length(), 1e-5f);

        RecordingProgress progress;
        // The name holds a format specifier, which must be printed as it is and not interpreted.
        EXPECT_TRUE(shader.buildFog("100%s", 1, &progress, true));
        EXPECT_NE(progress.printed().find("Shader 100%s - Fog Voxel Size:1.0"), std::string::npos);
        const float* cells = shader.channelSlots[ChannelSlot::Transparency].denseValues();
        return std::accumulate(cells, cells + 12 * 12 * 12, 0.0);
    };

    // The centre is at 60/11 cells on each axis, so the cells 4, 5 and 6 lie these distances away.
    double shell = 0;
    for (const double x : {16 / 11.0, 5 / 11.0, 6 / 11.0})
        for (const double y : {16 / 11.0, 5 / 11.0, 6 / 11.0})
            for (const double z : {16 / 11.0, 5 / 11.0, 6 / 11.0})
                shell += std::max(1 - std::abs(std::hypot(x, y, z) - 1), 0.0);
    const double expected = shell / (2 * std::numbers::ln2);
    EXPECT_NEAR(totalOf({}), expected, 1e-4);
    // The streak is spread over several samples that share the density, so the total stays the
    // same but for the coarse sampling of the cells.
    EXPECT_NEAR(totalOf({3.2f, 0, 0}), expected, 0.05 * expected);
    // Nearly the whole of such a long streak lies outside the grid, so almost nothing may be left
    // inside.
    EXPECT_LT(totalOf({1e12f, 0, 0}), 1e-6);
}

TEST(FogGrid, AGridTooLargeToAddressIsRefusedLikeOneThatDoesNotFit)
{
    const struct {
        float voxelSize;
        float farthest;
    } cases[] = {{0, 10}, {-1, 10}, {1e-30f, 10}, {NAN, 10}, {1, 1e15f}};
    for (const auto& [voxelSize, farthest] : cases) {
        ArrayParticles system({{0, 0, 0}, {farthest, 1, 1}}, {1, 1});
        TestParticleShader shader(Fog);
        shader.collect(system, SystemToRaw);
        shader.setupFogGrid(voxelSize, 0.8f);
        RecordingProgress progress;
        EXPECT_FALSE(shader.buildFog("fog", 1, &progress, true)) << voxelSize;
        // A grid that was refused must not be marked as set, or later steps would take it for a
        // filled one.
        EXPECT_FALSE(shader.flags.has(VolumeFlag::GridSet)) << voxelSize;
        EXPECT_NE(progress.printed().find("Insufficient Memory!"), std::string::npos) << voxelSize;
    }
}

} // namespace
