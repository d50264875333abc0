/*
 * Tests the pass that marks cells of a volume where nothing can show, and the block summary that
 * lets a march cross clear space in one go. The fixture holds one volume of sparse specks. A test
 * chooses sampler, fire and ramps, runs optimizeVolumetrics, and then either shades the same rays
 * with and without the result or compares the marks with the grid itself. The pass builds nothing
 * while the Atmospheric flag is set, so the ray helpers set it for shading and clear it before
 * they return.
 */
#include "tests/precompute/watched_volume.h"
#include "tests/support/clear_blocks.h"
#include "tests/support/heap.h"
#include "tests/support/held_grid.h"

#include <random>

namespace {

/// Just large enough for a map, with rows longer than a span and a last word that is not full.
constexpr Vec3i kSize{301, 131, 127};

/// Mostly `background`, with specks of up to `peak` that reach the walls.
GridChannelProxy<float> speckled(float background, float peak, unsigned seed)
{
    GridChannelProxy<float> channel;
    channel.allocate(kSize);
    std::ranges::fill(channel.storage->data, background);
    std::mt19937 random(seed);
    // Specks have ten strengths, from a tenth of the way to the peak up to the peak itself. A cell
    // may be drawn twice, and then the later speck wins. At most 15000 of about five million cells
    // are touched, so most of the grid stays at the background.
    for (int i = 0; i < 15000; ++i)
        channel.denseValues()[random() % cellCount(kSize)] = KUtils::lerp(background, peak, float(i % 10 + 1) / 10);
    return channel;
}

// Keeps the volume together with the ramps it points to, as the volume is given only the addresses
// of their data.
class TransparentCells : public testing::Test {
protected:
    TransparentCells()
    {
        volume.flags.clear(VolumeFlag::Atmospheric);
        volume.setChannelSource(nullptr, ChannelSlot::Transparency, speckled(0.0f, 1.0f, 1));
    }

    /// Temperatures of 300 to 2000 that start to glow a third of the way up, or else colour channels.
    void ignite(FireOpacityMode mode, bool fromColor)
    {
        volume.flags.set(VolumeFlag::Emission);
        volume.params.fire_opacity_mode = mode;
        volume.params.channelUseMask = fromColor ? ChannelRequest::Color : ChannelRequest::Emission;
        volume.setChannelSource(nullptr, fromColor ? ChannelSlot::Green : ChannelSlot::Emission,
                                fromColor ? speckled(0.0f, 1.0f, 2) : speckled(300.0f, 2000.0f, 2));
        // Maps 300 to 0 and 2000 to 1, so the weakest speck, at 470, becomes 0.1 and stays in the
        // zero third of the ramps.
        volume.channelMapping[ChannelSlot::Emission] = {-300.0f / 1700.0f, 1.0f / 1700.0f};
        // Nothing here takes an earlier emission grid out of its slot, so a colour case relies on
        // the mask above and on these null ramps.
        volume.emissionRamp = fromColor ? nullptr : glow.data();
        volume.fireOpacityRamp = fromColor ? nullptr : absorption.data();
    }

    // Returns two entries for each ray, first the shaded result and then the opacity of its
    // shadow. The seed is set anew on each call, so entry i of two calls belongs to the same ray
    // and can be compared directly.
    std::vector<Shaded> shadeRays()
    {
        volume.flags.set(VolumeFlag::Atmospheric);
        std::mt19937 random(3);
        const auto upTo = [&](int size) { return float(random() % (size * 100)) / 100; };
        std::vector<Shaded> rays;
        for (int i = 0; i < 300; ++i) {
            // Starts and ends outside the 301 cells in x, so each ray passes through the whole
            // width of the grid.
            TestRay ray{{-1, upTo(kSize.y), upTo(kSize.z)}, {302, upTo(kSize.y), upTo(kSize.z)}};
            if (i % 4 == 0) // Along a wall.
                ray.start.y = ray.end.y = i % 8 == 0 ? 0.2f : float(kSize.y) - 0.7f;
            rays.push_back(ray.shade({&volume}));
            rays.push_back({kBlack, ray.shadow({&volume}).complement()});
        }
        volume.flags.clear(VolumeFlag::Atmospheric);
        return rays;
    }

    // Looks at one cell in 13. As 13 shares no factor with a power of two or with the row length
    // of 301, the samples wander over all bit positions of a word and all columns.
    std::vector<bool> marks() const
    {
        std::vector<bool> bits;
        for (int64_t cell = 0; cell < volume.transparentCells.count(); cell += 13)
            bits.push_back(volume.transparentCells.test(cell));
        return bits;
    }

    template <typename T>
    static std::vector<T> stepRamp(const T& value)
    {
        // The first third is zero and the rest is the value, so low inputs stay invisible even
        // though they are not zero.
        std::vector<T> ramp(kRampSize / 3, T{});
        ramp.resize(kRampSize, value);
        return ramp;
    }

    // Declared before the volume, so that it is destroyed after it.
    ScopedThreadPool pool;
    WatchedVolume volume{kSize};
    const std::vector<Color> glow = stepRamp(Color(1.0f, 0.5f, 0.1f));
    const std::vector<float> absorption = stepRamp(-0.5f);
};

TEST_F(TransparentCells, MarksMostOfTheGridAndChangesNoRay)
{
    using enum FireOpacityMode;
    const struct {
        Sampler sampler;
        FireOpacityMode mode;
        bool fromColor, smokeRamp;
    } cases[] = {
        {Sampler::Spline, SmokeOpacity, false, true}, {Sampler::Trilinear, FullyVisible, false, false},
        {Sampler::Spline, OwnOpacity, false, false},  {Sampler::Spline, FullyVisible, true, false},
        {Sampler::Trilinear, OwnOpacity, true, true},
    };
    for (const auto& [sampler, mode, fromColor, smokeRamp] : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", from colour " << fromColor);
        ignite(mode, fromColor);
        volume.params.sampler = sampler;
        volume.opacityRamp = smokeRamp ? absorption.data() : nullptr;
        // With the ramp, the weakest speck of 0.1 is raised to 0.4, past the zero third. Without
        // the scale, specks of 0.1 to 0.3 would not show.
        volume.channelMapping[ChannelSlot::Transparency].scale = smokeRamp ? 4.0f : 1.0f;
        // The map of the previous case has to go first, or the reference rays would be shaded with
        // it.
        volume.transparentCells.clear();
        const std::vector<Shaded> without = shadeRays();
        // Guards against an empty comparison: more than 100 of the 600 entries must have met
        // something visible.
        ASSERT_GT(std::ranges::count_if(without, [](const Shaded& ray) { return ray.alpha.r > 0.01f; }), 100);

        ASSERT_EQ(volume.optimizeVolumetrics(8), OptimizeResult::Built);
        EXPECT_GT(std::ranges::count(marks(), true), 0.8 * cellCount(kSize) / 13);
        const std::vector<Shaded> with = shadeRays();
        for (size_t i = 0; i < with.size(); ++i) {
            ASSERT_THAT(with[i].color, IsNear(without[i].color, 1e-6f));
            ASSERT_THAT(with[i].alpha, IsNear(without[i].alpha, 1e-6f));
        }
    }
}

TEST_F(TransparentCells, MarchesCrossClearBlocksWithTheSamplesOfSingleSteps)
{
    // Two separate blobs leave large clear regions between and around them, which gives the march
    // blocks to cross.
    volume.fill(ChannelSlot::Transparency, [](const Vector& p) {
        return std::max(blob({80, 60, 50}, 25)(p), blob({250, 30, 100}, 12)(p));
    });
    const auto shadeRays = [&] {
        std::mt19937 random(4);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const auto anywhere = [&] {
            // Reaches up to 10 units beyond the grid, so rays may start or end inside or outside
            // it, or miss it.
            return Vector(unit(random) * 320 - 10, unit(random) * 150 - 10, unit(random) * 140 - 7);
        };
        volume.flags.set(VolumeFlag::Atmospheric);
        std::vector<Shaded> rays;
        for (int i = 0; i < 400; ++i) {
            TestRay ray{anywhere(), anywhere()};
            if (i % 3 == 0) { // Along the faces of blocks, and of the grid, for either anchoring of the map.
                const int axis = 1 + i / 3 % 2;
                // Sets one coordinate for both ends, which keeps the ray parallel to the block
                // faces. For i = 3 the axis is z at 23.5, and for i = 6 it is y at 48.
                ray.start[axis] = ray.end[axis] = float(8 * (i % 17)) - (i % 2 ? 0.5f : 0.0f);
            }
            rays.push_back(ray.shade({&volume}));
            rays.push_back({kBlack, ray.shadow({&volume})});
        }
        volume.flags.clear(VolumeFlag::Atmospheric);
        return rays;
    };

    for (const Sampler sampler : {Sampler::Trilinear, Sampler::Spline})
        for (const bool jitter : {false, true}) {
            SCOPED_TRACE(testing::Message() << "sampler " << int(sampler) << ", jitter " << jitter);
            volume.params.sampler = sampler;
            volume.flags.set(VolumeFlag::Jitter, jitter);
            ASSERT_EQ(volume.optimizeVolumetrics(4), OptimizeResult::Built);
            ASSERT_TRUE(volume.transparentBlocks.describes(volume.transparentCells));
            TransparentBlocks alone; // Summarised on its own, rather than on the threads of the pass.
            ASSERT_TRUE(TestSupport::summariseAlone(alone, volume.transparentCells, volume.gridSize));
            // Rounds up so that partly filled blocks at the upper walls count too: 301, 131 and
            // 127 cells make 38, 17 and 16 blocks.
            const Vec3i blocks{(kSize.x + 7) / 8, (kSize.y + 7) / 8, (kSize.z + 7) / 8};
            for (int64_t i = 0; i < cellCount(blocks); ++i)
                ASSERT_EQ(volume.transparentBlocks.reach(cellAt(blocks, i)), alone.reach(cellAt(blocks, i))) << i;
            const std::vector<Shaded> crossing = shadeRays();
            // Only the summary is dropped and the cell marks stay, so the second set of rays uses
            // the same map without crossing blocks. The next round of the loop builds the summary
            // again.
            volume.transparentBlocks.clear();
            const std::vector<Shaded> stepping = shadeRays();
            ASSERT_GT(std::ranges::count_if(stepping, [](const Shaded& ray) { return ray.alpha.r > 0.01f; }), 100);
            for (size_t i = 0; i < crossing.size(); ++i) {
                // Equality is exact because crossing a block must not shift the samples that
                // follow it; a small tolerance would hide such a shift.
                ASSERT_EQ(crossing[i].color, stepping[i].color) << i;
                ASSERT_EQ(crossing[i].alpha, stepping[i].alpha) << i;
            }
        }
}

/// Each cell by itself, so that no share of the cells can go unmarked because of how the jobs deal them out.
TEST_F(TransparentCells, MarksEveryCellWhoseFootprintHoldsNoSmoke)
{
    const float* smoke = volume.channelSlots[ChannelSlot::Transparency].denseValues();
    for (const Sampler sampler : {Sampler::Trilinear, Sampler::Spline}) {
        volume.params.sampler = sampler;
        ASSERT_EQ(volume.optimizeVolumetrics(3), OptimizeResult::Built);
        // A trilinear sample in a cell reads that cell and the next one on each axis, 8 values in
        // all. The spline also reads the one before, which makes 27 away from the walls.
        const int below = sampler == Sampler::Spline ? 1 : 0;
        for (int64_t i = 0; i < cellCount(kSize); ++i) {
            const Vec3i cell = cellAt(kSize, i);
            bool clear = true;
            // The footprint is clamped at the walls, so the last cell of the grid reads only
            // itself when the sampler is trilinear.
            for (int z = std::max(cell.z - below, 0); z <= std::min(cell.z + 1, kSize.z - 1); ++z)
                for (int y = std::max(cell.y - below, 0); y <= std::min(cell.y + 1, kSize.y - 1); ++y)
                    for (int x = std::max(cell.x - below, 0); x <= std::min(cell.x + 1, kSize.x - 1); ++x)
                        clear = clear && smoke[cellIndex(kSize, {x, y, z})] == 0.0f;
            ASSERT_EQ(volume.transparentCells.test(i), clear) << "sampler " << int(sampler) << ", cell " << i;
        }
    }
}

TEST_F(TransparentCells, HeldGridsGetTheSameMarksAsDenseOnes)
{
    // Both handles are kept here because marksOf replaces the channel in the volume.
    const GridChannelProxy<float> dense = volume.channelSlots[ChannelSlot::Transparency], held = heldCopy(dense);
    for (const Sampler sampler : {Sampler::Trilinear, Sampler::Spline}) {
        volume.params.sampler = sampler;
        const auto marksOf = [&](const GridChannelProxy<float>& smoke) {
            volume.setChannelSource(nullptr, ChannelSlot::Transparency, smoke);
            EXPECT_EQ(volume.optimizeVolumetrics(4), OptimizeResult::Built);
            return marks();
        };
        // The two calls may run in either order, since each puts in its own grid and builds the
        // map anew.
        EXPECT_TRUE(marksOf(held) == marksOf(dense));
    }
}

TEST_F(TransparentCells, APassThatBuildsNothingDropsTheEarlierMap)
{
    // Plants a map of one cell before the pass, so an empty map afterwards proves that the pass
    // dropped it. The checks are EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    const auto outcome = [&] {
        EXPECT_TRUE(volume.transparentCells.resize(1));
        const OptimizeResult result = volume.optimizeVolumetrics(2);
        EXPECT_TRUE(volume.transparentCells.empty());
        EXPECT_FALSE(volume.progressOpen);
        return result;
    };
    for (const VolumeFlag flag : {VolumeFlag::Atmospheric, VolumeFlag::DisplacementReady, VolumeFlag::Isosurface,
                                  VolumeFlag::TransparencyFromTexture}) {
        volume.flags.set(flag);
        EXPECT_EQ(outcome(), OptimizeResult::NotBuilt);
        // Each condition is undone before the next one is tried, so every refusal has a single
        // cause.
        volume.flags.clear(flag);
    }
    volume.params.motionBlur = true;
    EXPECT_EQ(outcome(), OptimizeResult::NotBuilt);
    volume.params.motionBlur = false;
    {
        // The planted map of one cell still fits under the limit, but 5,007,737 cells need about
        // 626,000 bytes even at one bit each.
        const LimitAllocationSize limit(100'000);
        EXPECT_EQ(outcome(), OptimizeResult::NotBuilt);
    }

    volume.channelMapping[ChannelSlot::Transparency].offset = 0.1f; // Haze everywhere.
    EXPECT_EQ(outcome(), OptimizeResult::NothingTransparent);
    volume.channelMapping[ChannelSlot::Transparency].offset = 0.0f;
    // Comes last because the abort stays armed for any later pass.
    volume.progress.abortAtPoll = 20;
    EXPECT_EQ(outcome(), OptimizeResult::Aborted);
    EXPECT_EQ(volume.texts.back(), "Optimizing Volumetrics");
}

} // namespace
