/*
 * Checks that fire in a volume is turned into a list of point lights without losing power, and
 * tests the coarse grid and the averaged extinction from the same group of passes. The fixture
 * fills a watched volume with a flame. gather() runs the pass and returns its lights, and power()
 * sums their red, so a test changes a setting and compares the power before and after. The last
 * two tests leave the fixture aside and call the coarse grid directly.
 */
#include "precompute/downsample_grid.h"
#include "precompute/fire_light_props.h"
#include "tests/precompute/watched_volume.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"

#include <cstring>

namespace {

using Lights = CDRUtils::CdrArray<FireLightProps>;

constexpr Vec3i kSize{40, 40, 72};
const Field kFlame = blob({14.3f, 17.0f, 30.6f}, 13.0f);

/// Red fire from the colour channels, in smoke that lets half the light through a cell.
struct AdditionalLights : testing::Test {
    AdditionalLights()
    {
        volume.flags.set(VolumeFlag::Emission);
        volume.params.fire_opacity_mode = FireOpacityMode::FullyVisible;
        volume.params.self_illum_map_min_pow = 0.0f;
        volume.fill(ChannelSlot::Red, kFlame);
    }

    // A maxLights of 0 sets no limit. The pass returns true only for an abort, so a run that
    // merely finds no light, or lacks memory, still has to return false and close its progress
    // display.
    Lights gather(int maxLights = 0, int threads = 4)
    {
        Lights lights;
        EXPECT_FALSE(volume.calcAdditionalLights(maxLights, lights, threads));
        EXPECT_FALSE(volume.progressOpen);
        return lights;
    }

    // Runs the pass again on each call, so it reflects the volume's settings at that moment.
    float power()
    {
        float sum = 0.0f;
        for (const FireLightProps& light : gather())
            sum += light.color.r;
        return sum;
    }

    ScopedThreadPool pool;
    WatchedVolume volume{kSize, constant(1.0f)};
};

TEST_F(AdditionalLights, KeepThePowerAndTheCenterOfTheFire)
{
    // A quarter turn about z, a doubling and a shift, so swapped axes, a forgotten scale or a lost
    // translation would each move the center.
    const Transform gridToWorld{{{Vector(0, 2, 0), Vector(-2, 0, 0), Vector(0, 0, 2)}}, {5, 6, 7}};
    volume.place(gridToWorld);
    float emission = 0.0f;
    Vector moment{};
    // Works out the total emission and its first moment straight from the field, in cell
    // coordinates, as the reference for the lights.
    for (int64_t i = 0; i < cellCount(kSize); ++i) {
        const Vector cell = cellAt(kSize, i).toVector();
        emission += kFlame(cell);
        moment += cell * kFlame(cell);
    }

    const LogCapture log;
    const Lights lights = gather();
    Vector center{};
    for (const FireLightProps& light : lights) {
        // A light's red times 64 is the emission it stands for, so these weights add up to 1 if no
        // power is lost.
        center += light.position * (light.color.r * 64.0f / emission);
        EXPECT_NEAR(light.size, 0.6404f * 16.0f, 1e-3f);
    }
    EXPECT_NEAR(power(), emission / 64.0f, emission / 64.0f * 1e-4f);
    EXPECT_THAT(center, IsNear(gridToWorld * (moment / emission), 0.01f));
    EXPECT_TRUE(std::ranges::is_sorted(lights, std::greater(), [](const auto& light) { return light.color.r; }));
    EXPECT_THAT(log.text(), testing::HasSubstr("Additional lights created: " + std::to_string(lights.count())));

    // The limit cuts the sorted list from its dim end, so the third light is the same as in the
    // full list.
    const Lights brightest = gather(3);
    ASSERT_EQ(brightest.count(), 3);
    EXPECT_EQ(brightest[2].position, lights[2].position);

    // A cell that holds the threshold exactly gives no light.
    volume.params.self_illum_map_min_pow = lights[5].color.r * 64.0f;
    // The threshold equals the emission behind lights[5], which drops out with all dimmer ones.
    // Lights 0 to 4 remain.
    EXPECT_EQ(gather().count(), 5);
}

TEST_F(AdditionalLights, AreTheSameBitsOnAnyNumberOfThreads)
{
    volume.fill(ChannelSlot::Red, [](const Vector& p) { return 1.0f + std::sin(p.x * p.y + p.z); });
    // So small a reduction gives more than 10000 lights, enough to spread over eight threads. The
    // memcmp below then compares order and every bit, not just values within a tolerance.
    volume.params.gridReduction = 0.02f;
    const Lights one = gather(0, 1);
    const Lights eight = gather(0, 8);
    ASSERT_EQ(one.count(), eight.count());
    EXPECT_GT(one.count(), 10000);
    EXPECT_EQ(std::memcmp(one.data(), eight.data(), sizeof(FireLightProps) * one.count()), 0);
}

TEST_F(AdditionalLights, ComeOnlyFromFireThatShows)
{
    const float whole = power();

    // The box ends at x = 14.5, just past the flame's center at 14.3, and reaches beyond the flame
    // on all other sides. A little over half of the power lies inside.
    const BoxMesh gizmo({{{-9.1f, -9.2f, -9.3f}, {14.5f, 99.0f, 99.0f}}});
    volume.gizmoTree = &gizmo;
    const float inside = power();
    volume.flags.set(VolumeFlag::InvertGizmo);
    EXPECT_NEAR(inside / whole, 0.515f, 0.01f);
    // inside was measured before the inversion and power() now gives the rest. The two add up to
    // the whole only if no cell is lost or counted twice.
    EXPECT_NEAR((inside + power()) / whole, 1.0f, 1e-4f);
    volume.gizmoTree = nullptr;

    volume.params.fire_opacity_mode = FireOpacityMode::SmokeOpacity;
    EXPECT_NEAR(power() / whole, 0.5f, 0.002f);
    // A cell of this smoke has an opacity of 0.5, which is below 0.6, so no fire is left. With
    // OwnOpacity the same setting takes nothing away.
    volume.params.skiptransp = 0.6f;
    EXPECT_EQ(power(), 0.0f);
    volume.params.fire_opacity_mode = FireOpacityMode::OwnOpacity;
    EXPECT_EQ(power(), whole);
}

TEST_F(AdditionalLights, APassThatCannotFinishLeavesNoLights)
{
    const int complete = gather().count();
    // Aborts at poll 1, 8, 15 and so on until the pass ends before the chosen poll. The list is
    // filled beforehand so that old lights left behind would show. polls is reset after that
    // filling, and abortAtPoll is cleared before the next one, which must not abort.
    for (int poll = 1;; poll += 7) {
        Lights lights = gather();
        volume.progress.polls = 0;
        volume.progress.abortAtPoll = poll;
        const bool aborted = volume.calcAdditionalLights(0, lights, 4);
        volume.progress.abortAtPoll = 0;
        EXPECT_EQ(lights.count(), aborted ? 0 : complete);
        EXPECT_FALSE(volume.progressOpen);
        if (!aborted)
            break;
    }
    forEachFailingAllocation(
        [&](const FailAllocation&) { EXPECT_THAT(gather(0, 1).count(), testing::AnyOf(0, complete)); });

    // None of these gives a usable coarse grid; the last would need far too many cells.
    for (const float reduction : {0.0f, -1.0f, kInfinity, kNaN, 1e-20f}) {
        volume.params.gridReduction = reduction;
        EXPECT_TRUE(gather().empty()) << reduction;
    }
}

TEST(DownsampledExtinction, IsTheMeanLogarithmOfTheTransmittance)
{
    const ScopedThreadPool pool;
    TestVolume volume({16, 16, 16}, constant(2.0f));
    const CoarseGrid coarse = *CoarseGrid::over(volume.gridSize, 8.0f);
    // Reads a coarse cell away from the border. A reduction of 8 gives cells two wide, so the
    // coarse grid is 8 cells along each axis.
    const auto interior = [&] {
        std::vector<float> values(cellCount(coarse.size));
        EXPECT_TRUE(downsampleExtinction(volume, coarse, values.data(), 3));
        return values[cellIndex(coarse.size, {3, 4, 5})];
    };
    // Smoke of 1 lets half the light through a cell, so smoke of 2 lets through 0.25.
    EXPECT_NEAR(interior(), std::log(0.25f), 1e-5f);

    volume.flags.set(VolumeFlag::TransparencyFromTexture);
    volume.texture = [](auto...) { return kWhite; };
    // The logarithm of a transmittance of 0 would be minus infinity, so 1e-6 stands in as the
    // smallest one.
    EXPECT_NEAR(interior(), std::log(1e-6f), 1e-3f) << "an opaque texture must stay finite";
}

TEST(CoarseGrid, HasCellsOfThePowerOfAThirdInSinglePrecision)
{
    // Worked out to 60 digits with the float nearest 1/3 as the exponent, then rounded to a float.
    const std::pair<float, float> cases[] = {{1, 1}, {8, 2}, {512, 0x1.000002p+3f}, {1000, 0x1.400002p+3f}};
    // The float nearest 1/3 lies slightly above it, which lifts the results for 512 and 1000 one
    // float step above 8 and 10. For 8 the excess is too small to show. The comparison is exact.
    for (const auto& [reduction, edge] : cases)
        EXPECT_EQ(CoarseGrid::over({16, 16, 16}, reduction)->cellSize, edge) << reduction;
    // 31 / 2 is rounded up to 16 so that the last, half-filled cell is covered.
    EXPECT_EQ(CoarseGrid::over({100, 50, 31}, 8)->size, (Vec3i{50, 25, 16}));
}

} // namespace
