/*
 * Checks the map of light that burning cells cast through smoke. The Propagation tests hand-build
 * a medium and its sources and compare the solver's map with closed formulas, with sums of single
 * sources, or with a run that skips nothing. The SelfIllumination tests start from a whole volume
 * and check size, scale and cleanup of the finished map. Skipping relies on codes stored per cell
 * and sector, which have a test of their own. Maps from different thread counts must match bit for
 * bit.
 */
#include "precompute/self_illumination/propagation.h"
#include "tests/precompute/watched_volume.h"
#include "tests/support/heap.h"

namespace {

// Three different channels, so that swapped ones would show.
constexpr Color kFlame(3.0f, 2.0f, 1.0f);

// Extinction is the logarithm of a cell's transmittance, so it is 0 in clear air and negative in
// smoke. Only smoky cells widen the region. The cell codes come last because they describe the
// finished extinction.
SelfIllumMedium makeMedium(const Vec3i& size, const Field& extinction)
{
    SelfIllumMedium medium;
    medium.size = size;
    for (int64_t cell = 0; cell < cellCount(size); ++cell) {
        EXPECT_TRUE(medium.extinction.append(extinction(cellAt(size, cell).toVector())));
        if (medium.extinction.back() != 0.0f)
            medium.region.add(cellAt(size, cell));
    }
    EXPECT_TRUE(medium.buildCellCodes());
    return medium;
}

/// Puffs with clear air between them, away from the walls of an uneven grid.
SelfIllumMedium makePuffs()
{
    return makeMedium({30, 25, 22}, [](const Vector& p) {
        return -0.3f *
               (blob({6, 6, 6}, 3)(p) + blob({23, 8, 15}, 4)(p) + blob({10, 19, 16}, 3)(p) + blob({24, 20, 5}, 2)(p));
    });
}

class Propagation : public testing::Test {
protected:
    Propagation()
    {
        // With a threshold of 0 no light is cut off. Tests that need the cut set their own.
        params.stoptransp = 0.0f;
        params.noscatter = Scattering::Disabled;
        params.simpleColor = {1.0f, 0.8f, 0.5f};
    }

    // Starts from a black map each time, so a result holds the light of the given sources alone.
    std::vector<Color> light(const SelfIllumMedium& medium, const std::vector<SelfIllumSource>& sources,
                             int threads = 1)
    {
        std::vector<Color> map(cellCount(medium.size), kBlack);
        EXPECT_TRUE(MTCalcSelfIllumMap(medium, sources, params).illuminate(map.data(), threads, nullptr));
        return map;
    }

    ScopedThreadPool pool;
    VolumeShaderParams params;
};

TEST_F(Propagation, UniformSmokeFollowsBeerAndLambertWithoutSeams)
{
    constexpr Vec3i kSize{21, 21, 21}, kCenter{10, 10, 10};
    const SelfIllumMedium medium = makeMedium(kSize, constant(-0.05f));
    for (const int falloff : {0, 1, 2}) {
        params.al_decay = falloff;
        const std::vector<Color> map = light(medium, {{kCenter, kFlame}});
        for (int64_t cell = 0; cell < cellCount(kSize); ++cell) {
            const Vector offset = (cellAt(kSize, cell) - kCenter).toVector();
            const float distance = offset.length();
            const float longest = std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)});
            // True for a component that is 0 or as long as the longest. All three pass for (3, 0,
            // -3), which lies on a diagonal, but not for (3, 1, 0).
            const auto isZeroOrLongest = [&](float x) { return x == 0 || std::abs(x) == longest; };
            const bool onAxisOrDiagonal =
                std::ranges::all_of(std::array{offset.x, offset.y, offset.z}, isZeroOrLongest);
            // The extra half cell is the source's own. Five cells away the light is the flame
            // times exp(-0.05 * 5.5), divided by 5 for a falloff of 1. The source cell itself
            // stays black.
            const Color expected =
                distance > 0 ? kFlame * std::exp(-0.05f * (distance + 0.5f)) / std::pow(distance, falloff) : kBlack;
            // Along axes and diagonals light passes from cell center to cell center, so the result
            // is nearly exact. Other directions are interpolated and may be off by 2 percent.
            ASSERT_THAT(map[cell], IsNear(expected, expected.r * (onAxisOrDiagonal ? 1e-4f : 0.02f))) << cell;
        }
    }
}

TEST_F(Propagation, ScatteringSmokePassesLightByItsSummedOpacity)
{
    params.noscatter = Scattering::Approximate;
    params.al_decay = 0;
    params.transfown = 0.25f;
    // Each cell has an opacity of 3/4, and the source's half cell one of 1/2. Times 16, these are whole numbers.
    const SelfIllumMedium medium = makeMedium({12, 1, 1}, constant(std::log(0.25f)));
    const std::vector<Color> map = light(medium, {{{0, 0, 0}, kWhite}});
    for (int x = 1; x < 12; ++x) {
        const float depth = 8.0f + 12.0f * float(x);
        // The depth is the summed opacity times 16: 8 for the half cell and 12 for each whole one.
        // Cell 1 has 20 and gets 1/21, cell 7 has 92, and cell 8 reaches 104, past the limit of
        // 100, and gets nothing.
        EXPECT_NEAR(map[x].r, depth < 100 ? 1 / (1 + depth) : 0.0f, 1e-6f) << x;
    }
    // For a color c the light is (1 - c) / (exp(depth * (1 - c)) - c). As c nears 1 this becomes
    // the 1 / (1 + depth) used for red.
    EXPECT_NEAR(map[1].g, 0.2f / (std::exp(20 * 0.2f) - 0.8f), 1e-6f);
    // At depth 32 the formula gives blue only about 6e-8, which has to be dropped to exactly 0.
    EXPECT_EQ(map[2].b, 0.0f);

    // At 0 no light gets through, not even into the next cell.
    params.transfown = 0.0f;
    EXPECT_TRUE(light(medium, {{{0, 0, 0}, kWhite}}) == std::vector(12, kBlack));
}

TEST_F(Propagation, SkippingEmptySpaceCostsTheSmokeNoLight)
{
    const std::vector<SelfIllumSource> sources = {{{6, 6, 6}, kFlame}, {{15, 12, 10}, kFlame}, {{25, 20, 5}, kFlame}};
    const SelfIllumMedium medium = makePuffs();
    // Codes of 0 announce no clear run and no empty quadrant, so this copy visits every cell and
    // serves as the reference.
    SelfIllumMedium uncoded = medium;
    for (auto& codes : uncoded.cellCodes)
        std::ranges::fill(codes, 0);

    for (const Scattering scattering : {Scattering::Disabled, Scattering::Approximate}) {
        params.noscatter = scattering;
        const std::vector<Color> map = light(medium, sources), expected = light(uncoded, sources);
        // Skipped cells stay black. At least 3000 more of them than in the reference shows that
        // skipping really took place.
        EXPECT_GT(std::ranges::count(map, kBlack), std::ranges::count(expected, kBlack) + 3000);
        for (size_t cell = 0; cell < map.size(); ++cell) {
            // Clear cells may differ, since skipping leaves them dark. Each smoky cell must be lit
            // in the reference, which also keeps the relative tolerance above 0.
            if (medium.extinction[cell] != 0.0f) {
                ASSERT_GT(expected[cell].r, 0.0f);
                ASSERT_THAT(map[cell], IsNear(expected[cell], 1e-5f * expected[cell].r)) << cell;
            }
        }
    }
}

TEST_F(Propagation, SourcesAddUpWhateverCameBeforeThemAndOnAnyNumberOfThreads)
{
    const SelfIllumMedium medium = makePuffs();
    std::vector<SelfIllumSource> sources; // Many of them outside the region, and one in a corner of the map.
    // A step of 397 through 16500 cells gives 42 sources at scattered places, with strengths from
    // 1 to 5 times the flame.
    for (int64_t cell = 0; cell < cellCount(medium.size); cell += 397)
        sources.push_back({cellAt(medium.size, cell), kFlame * float(1 + cell % 5)});

    for (const auto& [scattering, threshold] :
         {std::pair{Scattering::Disabled, 0.0f}, {Scattering::Disabled, 0.1f}, {Scattering::Approximate, 0.1f}}) {
        params.noscatter = scattering;
        params.stoptransp = threshold;
        std::vector<Color> sum(cellCount(medium.size), kBlack);
        // Each source is lit in a run of its own, so anything one source leaves behind for the
        // next in the shared run would show as a difference.
        for (const SelfIllumSource& source : sources)
            std::ranges::transform(sum, light(medium, {source}), sum.begin(), std::plus());
        const std::vector<Color> map = light(medium, sources);
        for (size_t cell = 0; cell < map.size(); ++cell)
            ASSERT_THAT(map[cell], IsNear(sum[cell], 1e-5f * sum[cell].r)) << cell;
        // The maps must be equal to the last bit. Float sums depend on their order, so that order
        // may not follow the threads' timing.
        for (const int threads : {3, 8})
            EXPECT_TRUE(light(medium, sources, threads) == map) << threads << " threads";
    }
}

TEST_F(Propagation, ColoursOfEitherSignAddUpLikeAnyOthers)
{
    const SelfIllumMedium medium = makePuffs();
    const std::vector<SelfIllumSource> cases[] = {
        {{{6, 6, 6}, {3, -1, 1}}, {{23, 8, 15}, {1, -2, 2}}},           // Green sums to below 0.
        {{{6, 6, 6}, {1, 1000, 1}}, {{7, 6, 6}, {2000, -999.999f, 1}}}, // Green nearly cancels.
    };
    for (const std::vector<SelfIllumSource>& sources : cases) {
        // Light goes as its colour, channel by channel: each source is lit as a positive one, and turned back.
        std::vector<Color> sum(cellCount(medium.size), kBlack);
        for (const SelfIllumSource& source : sources) {
            // Holds 1 or -1 per channel. Multiplying by it makes the source positive, and
            // multiplying the resulting map by it again restores the sign.
            const Color sign = source.color.map([](float c) { return std::copysign(1.0f, c); });
            const std::vector<Color> positive = light(medium, {{source.cell, source.color * sign}});
            std::ranges::transform(sum, positive, sum.begin(), [&](Color a, Color b) { return a + b * sign; });
        }
        const std::vector<Color> map = light(medium, sources);
        for (size_t cell = 0; cell < map.size(); ++cell)
            ASSERT_THAT(map[cell], IsNear(sum[cell], 1e-3f)) << cell; // Within a few of the float sum's roundings.
        EXPECT_TRUE(light(medium, sources, 3) == map);
    }
}

TEST_F(Propagation, MoreThreadsShareOneMapAndKeepLittleOfTheirOwn)
{
    constexpr Vec3i kSize{64, 64, 64};
    const SelfIllumMedium medium = makeMedium(kSize, [](const Vector& p) {
        return -0.05f * blob({32, 32, 32}, 30)(p);
    });
    std::vector<SelfIllumSource> sources;
    for (int i = 0; i < 16; ++i)
        sources.push_back({{20 + i, 32, 40 - i}, kFlame});
    const auto bytesOn = [&](int threads) {
        std::vector<Color> map(cellCount(kSize), kBlack);
        // Counts from here on, after the map was allocated, so only the solver's own memory is
        // measured.
        const GrantedBytes granted;
        EXPECT_TRUE(MTCalcSelfIllumMap(medium, sources, params).illuminate(map.data(), threads, nullptr));
        return granted.count();
    };
    const int64_t mapBytes = cellCount(kSize) * sizeof(Color);
    // Seven more threads may together add less than half a map. A private map for each of them
    // would add seven.
    EXPECT_LT(bytesOn(8) - bytesOn(1), mapBytes / 2);
}

TEST_F(Propagation, LightStopsAtTheThresholdButReturnsBehindAThinShadow)
{
    // Far enough behind the speck, the blend with the lit rows around it is bright again.
    const SelfIllumMedium medium =
        makeMedium({40, 21, 21}, [](const Vector& p) { return p == Vector(4, 11, 11) ? -20.0f : -0.001f; });
    params.al_decay = 1;
    const std::vector<Color> all = light(medium, {{{0, 10, 10}, kWhite}});
    params.stoptransp = 0.1f;
    const std::vector<Color> bright = light(medium, {{{0, 10, 10}, kWhite}});

    const auto at = [&](int x, int y) { return cellIndex(medium.size, {x, y, y}); };
    EXPECT_EQ(bright[at(4, 11)], kBlack);
    EXPECT_GT(bright[at(12, 11)].r, 0.0f);
    // Where light comes back behind the shadow, it must equal the run without a threshold. The cut
    // at the speck may not weaken what arrives from its neighbors.
    EXPECT_EQ(bright[at(12, 11)], all[at(12, 11)]);
    // White's three channels sum to 3 / 28, or about 0.104 after the smoke, just above the
    // threshold of 0.1.
    EXPECT_GT(bright[at(28, 10)].r, 0.0f);
    EXPECT_EQ(bright[at(31, 10)], kBlack); // 3 / 31 is below the threshold.
}

TEST(CellCodes, RunsAreCutAtTwelveBitsAndFlagsLookOnlyIntoTheirQuadrant)
{
    // Smoke only in the two end cells leaves 5002 clear cells between them, more than the 4095
    // that twelve bits can hold.
    const SelfIllumMedium row =
        makeMedium({5004, 1, 1}, [](const Vector& p) { return p.x == 0 || p.x == 5003 ? -1 : 0; });
    const auto run = [&](SelfIllumSector sector, int x) { return row.cellCodes[int(sector)][x] & CellCode::kRunMask; };
    using enum SelfIllumSector;
    // From 2 a run of 4095 leads to 4097, where the run is cut and the code is 0. From 4098 a run
    // of 904 leads to 5002, the last clear cell. Going down, 5001 leads by 904 to 4097, and 4096
    // by 4095 to 1. Clear cells beside the smoke where a direction begins have 0.
    EXPECT_THAT((std::array{run(PosX, 1), run(PosX, 2), run(PosX, 4096), run(PosX, 4097), run(PosX, 4098)}),
                testing::ElementsAre(0, 4095, 1, 0, 904));
    EXPECT_THAT((std::array{run(NegX, 2), run(NegX, 4096), run(NegX, 5001), run(NegX, 5002)}),
                testing::ElementsAre(1, 4095, 904, 0));

    const SelfIllumMedium cube =
        makeMedium({8, 8, 8}, [](const Vector& p) { return p == Vector(0, 0, 7) || p == Vector(7, 7, 0) ? -1 : 0; });
    const auto flags = [&](const Vec3i& cell) { return cube.cellCodes[int(PosZ)][cellIndex(cube.size, cell)] >> 12; };
    EXPECT_EQ(flags({1, 1, 6}), 0);
    EXPECT_EQ(flags({0, 0, 5}), 0);
    // A set bit marks a quadrant ahead without smoke. Two steps on, the view from (2, 2, 5) spans
    // 0 to 4 in x and y and meets the smoke at (0, 0, 7) in one quadrant. From (2, 0, 5) the smoke
    // lies on the border of two, and from (0, 0, 5) of all four. (4, 4, 5) reaches no smoke, and
    // that at z = 0 lies behind. A cell touching smoke, like (1, 1, 6), has no bits set.
    EXPECT_EQ(flags({2, 2, 5}), 0b0111);
    EXPECT_EQ(flags({2, 0, 5}), 0b0101);
    EXPECT_EQ(flags({4, 4, 5}), 0b1111);
}

/// Thin smoke in cells of half a world unit, with one burning cell.
class SelfIllumination : public testing::Test {
protected:
    SelfIllumination()
    {
        volume.place({KUtils::Matrix::identity() * 0.5f, {}});
        volume.flags.set(VolumeFlag::Emission);
        volume.params.fire_opacity_mode = FireOpacityMode::FullyVisible;
        volume.params.channelUseMask = ChannelRequest::Emission;
        // Emission of 1 in a single cell reads the last entry of the ramp, the only one that is
        // not black.
        volume.fill(ChannelSlot::Emission, [](const Vector& p) { return p == Vector(6, 8, 8) ? 1.0f : 0.0f; });
        ramp.back() = kFlame;
        // The volume only points into the fixture's ramp, so the ramp must not be resized while
        // the volume uses it.
        volume.emissionRamp = ramp.data();
    }

    WatchedVolume volume{{32, 18, 17}, constant(0.1f)};
    std::vector<Color> ramp = std::vector(kRampSize, kBlack);
};

TEST_F(SelfIllumination, TheMapIsScaledByItsCellsInTheWorld)
{
    const ScopedThreadPool pool;
    ASSERT_FALSE(volume.calcSelfIllumination(8.0f, 10.0f, 4));
    // A reduction of 8 makes map cells two grid cells wide, and the sizes are rounded up: 17 / 2
    // becomes 9.
    ASSERT_EQ(volume.selfIllumMapSize, (Vec3i{16, 9, 9}));
    EXPECT_THAT(volume.texts, testing::ElementsAre("Calculating self-illumination from 1 cells"));

    // Five cells of the map, of one world unit each, from the source.
    const Color expected = kFlame * (10.0f / 8 * 0.41011214f) * std::pow(0.5f, 0.1f * 5.5f) / 25.0f;
    // The burning cell (6, 8, 8) falls into map cell (3, 4, 4), five cells from the one read here.
    // The smoke acts over 5.5 units with the source's half cell, and 25 is the squared distance.
    EXPECT_THAT(valuesOf(volume.selfIllumMap).at(cellIndex(volume.selfIllumMapSize, {8, 4, 4})),
                IsNear(expected, 1e-5f));
}

TEST_F(SelfIllumination, LeavesNoMapUnlessItFinishes)
{
    const auto buildsNothing = [&](float reduction, float emissionScale) {
        // A map is put there first, so the pass has to remove an old one even when it has nothing
        // to build. Returning false means that this does not count as an abort.
        volume.selfIllumMap.allocate({2, 2, 2});
        return !volume.calcSelfIllumination(reduction, emissionScale, 2) && !volume.selfIllumMap.valid;
    };
    EXPECT_TRUE(buildsNothing(8.0f, 0.0f));
    EXPECT_TRUE(buildsNothing(0.0f, 1.0f));
    EXPECT_TRUE(buildsNothing(kInfinity, 1.0f));

    ASSERT_FALSE(volume.calcSelfIllumination(8.0f, 1.0f, 1));
    const std::vector<Color> whole = valuesOf(volume.selfIllumMap);
    volume.selfIllumMap.release();
    const int failures = forEachFailingAllocation([&](const FailAllocation&) {
        EXPECT_FALSE(volume.calcSelfIllumination(8.0f, 1.0f, 1));
        // A failed allocation leaves either no map or exactly the full one, with nothing half lit
        // in between.
        EXPECT_TRUE(!volume.selfIllumMap.valid || valuesOf(volume.selfIllumMap) == whole);
        EXPECT_FALSE(volume.progressOpen);
        volume.selfIllumMap.release();
    });
    // Makes sure that the loop really broke a fair number of allocations and did not end after a
    // few.
    EXPECT_GT(failures, 10);

    const ScopedThreadPool pool;
    for (const int poll : {1, 2, 3}) {
        // Polls are counted across runs, so without this reset the later aborts would not hit
        // their chosen poll.
        volume.progress.polls = 0;
        volume.progress.abortAtPoll = poll;
        EXPECT_TRUE(volume.calcSelfIllumination(8.0f, 1.0f, 4));
        EXPECT_FALSE(volume.selfIllumMap.valid);
        EXPECT_FALSE(volume.progressOpen);
    }
}

} // namespace
