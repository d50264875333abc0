/*
 * Checks the cache that lights a volume at its grid cells and interpolates between them. Lookups
 * fill it on demand, from several threads at once if need be, and the tests compare the light it
 * returns and count how often the illuminator was called. The last test shades whole rays with the
 * cache on, off or unavailable and expects the same picture.
 */
#include "tests/support/heap.h"
#include "tests/volume/rays.h"

#include <thread>

namespace {

// Three different sizes make a mix-up of the axes visible.
constexpr Vec3i kSize{9, 7, 5};

Color linearLight(const Vector& p)
{
    // Interpolation between cells reproduces a linear function exactly, so any deviation beyond
    // rounding is a fault of the cache and not of the method.
    return {1.0f + p.x, 2.0f + p.y - 0.5f * p.x, p.z};
}

std::vector<Color> lookUpEverywhere(VolumeShader& volume, TestIlluminator& illuminator)
{
    std::vector<Color> lights;
    // The offset of 0.3 puts each lookup between cells, so neighbours are needed several times
    // over and in the order in which the lookups ask for them.
    for (int64_t cell = 0; cell < cellCount(kSize); ++cell)
        lights.push_back(volume.lightCache->lookup(volume, cellAt(kSize, cell).toVector() + Vector(0.3f), illuminator));
    return lights;
}

TEST(LightCache, ReproducesLinearLightAndLightsEachCellOnce)
{
    for (float subred : {0.0f, 0.9f, 0.999f}) {
        TestVolume volume(kSize);
        volume.params.subred = subred;
        ASSERT_TRUE(volume.enableLightCache());
        TestIlluminator illuminator;
        illuminator.light = linearLight;
        illuminator.sampleOffset = 5;

        const std::vector<Color> lights = lookUpEverywhere(volume, illuminator);
        for (int64_t cell = 0; cell < cellCount(kSize); ++cell) {
            // The last samples lie at size - 1. A lookup at x = 8.3 is beyond the one at 8, and
            // the light there stays at its value.
            const Vector p = minPerAxis(cellAt(kSize, cell).toVector() + Vector(0.3f), kSize.toVector() - Vector(1));
            ASSERT_THAT(lights[cell], IsNear(linearLight(p), 1e-5f));
        }
        // 9 * 7 * 5 = 315 calls, although neighbouring lookups share cells: a cell that is lit
        // once is not lit again until the reset.
        EXPECT_EQ(illuminator.lightingCalls, cellCount(kSize));
        EXPECT_TRUE(illuminator.flags.isEmpty());
        // Lighting a cell may change the illuminator's flags and sample offset for a while, but
        // the caller gets both back as they were.
        EXPECT_EQ(illuminator.sampleOffset, 5u);

        volume.lightCache->reset();
        lookUpEverywhere(volume, illuminator);
        EXPECT_EQ(illuminator.lightingCalls, 2 * cellCount(kSize));
    }
}

TEST(LightCache, NoisyLightDoesNotDependOnTheThreadsThatFillIt)
{
    const auto fill = [](int threadCount) {
        TestVolume volume(kSize);
        EXPECT_TRUE(volume.enableLightCache());
        std::vector<std::vector<Color>> results(threadCount);
        std::vector<std::thread> threads;
        for (auto& result : results) {
            threads.emplace_back([&] {
                TestIlluminator illuminator;
                // Each thread starts with a different offset, and the light returns whatever
                // offset is in force. If the thread's own value got into the cache, the result
                // would depend on which thread came to a cell first. The remainder stays below
                // 1000, which a float holds exactly.
                illuminator.sampleOffset = uint32_t(&result - results.data());
                illuminator.light = [&](auto) { return Color(float(illuminator.sampleOffset % 1000)); };
                result = lookUpEverywhere(volume, illuminator);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        return results;
    };
    // All eight threads have to read the same values, and these have to equal the ones from a
    // single thread.
    EXPECT_THAT(fill(8), testing::Each(fill(1)[0]));
}

TEST(LightCache, ASingularCellIsNotSpreadAround)
{
    TestVolume volume(kSize);
    ASSERT_TRUE(volume.enableLightCache());
    TestIlluminator illuminator;
    illuminator.light = [](const Vector& p) { return Color(1.0f / (p - Vector(3.0f)).lengthSqr()); };
    // The light is infinite at the cell (3, 3, 3), and interpolation would carry that to its
    // neighbours. The expected 4 is the light at the point itself, 1 / 0.5^2.
    EXPECT_EQ(volume.lightCache->lookup(volume, {2.5f, 3.0f, 3.0f}, illuminator), Color(4.0f));
}

TEST(LightCache, EveryWayOfLightingAgreesAndAddsSelfIllumination)
{
    // In turn: no cache, a cache that is ready, the flag alone, a cache whose memory cannot be
    // had, and the flag with the cache taken away. None of them may fail or change the colour.
    const std::function<void(TestVolume&)> ways[] = {
        [](auto&) {},
        [](auto& volume) { EXPECT_TRUE(volume.enableLightCache()); },
        [](auto& volume) { volume.flags.set(VolumeFlag::LightCache); },
        [](auto& volume) {
            const FailAllocation failure;
            EXPECT_FALSE(volume.enableLightCache());
        },
        [](auto& volume) {
            volume.flags.set(VolumeFlag::LightCache);
            volume.lightCache.reset();
        },
    };
    for (const auto& choose : ways) {
        TestVolume volume(kBar, constant(0.1f));
        volume.params.selfShadowLights = true;
        volume.selfIllumMapSize = {17, 3, 3};
        volume.selfIllumCellSize = 2.0f;
        volume.selfIllumMap = makeChannel<Color>(volume.selfIllumMapSize, [](auto) { return Color(2, 0, 0); });
        choose(volume);

        const Shaded shaded = TestRay().shade({&volume});
        // The light gives 1 in each channel and the self-illumination adds 2 in red.
        EXPECT_THAT(shaded.color, IsNear(shaded.alpha * Color(3, 1, 1), 1e-4f)) << &choose - ways;
        // With 17 samples at a spacing of 2, x = 34 falls on index 17, one past the last, where
        // the map gives nothing.
        EXPECT_EQ(volume.getSelfIllumination({34.0f, 1.0f, 1.0f}), kBlack);
    }
}

} // namespace
