/*
 * Marches test rays through small smoke volumes and checks the colour, opacity, shadow and segment
 * count that come back. A test sets up TestVolume objects, lets a TestRay shade them, and compares
 * the result with a closed formula or with a second run that must reach the same picture by
 * another path. Opacity follows from optical depth measured in grid cells, where a density of 1
 * halves the light per cell. The ray's illuminator keeps its lighting call count from one run to
 * the next, so expected counts add up unless a test resets them or copies the ray.
 */
#include "tests/support/box_tree.h"
#include "tests/support/heap.h"
#include "tests/support/held_grid.h"
#include "tests/volume/rays.h"

#include <list>
#include <set>

namespace {

// The three channels differ so that a swapped or shared channel shows up in a comparison, and red
// lies above 1 so that a clamp on the fire's colour would show as well.
constexpr Color kFire(2.0f, 1.0f, 0.25f);

TEST(ColorRay, UniformSmokeObeysBeerLambert)
{
    for (Sampler sampler : {Sampler::Nearest, Sampler::Trilinear, Sampler::Spline}) {
        TestVolume volume(kBar, constant(0.1f));
        volume.params.sampler = sampler;
        volume.params.simpleColor = {0.25f, 0.5f, 1.0f};
        volume.ignite(kFire, FireOpacityMode::SmokeOpacity);
        TestRay ray{.background = {10.0f, 0.0f, 0.0f}};

        const Shaded shaded = ray.shade({&volume});
        EXPECT_EQ(shaded.segments, 1);
        EXPECT_THAT(shaded.alpha, IsNear(alphaOf(0.1f * kColorLength), 5e-4f));
        const Color seenThrough = ray.background * shaded.alpha.complement();
        // With SmokeOpacity the fire is weighted by the same opacity as the lit smoke, so both
        // colours add up before the multiplication. The background only has red, so a leak into
        // green or blue would stand out.
        EXPECT_THAT(shaded.color, IsNear((kFire + volume.params.simpleColor) * shaded.alpha + seenThrough, 1e-4f));
    }
}

TEST(ColorRay, PlacementDoesNotChangeWhatARaySees)
{
    // An extreme uneven scale, a mirror, and a rotation with a shift. None of them may change the
    // opacity, because thickness counts in grid cells and not in world units: squeezing x to a
    // hundredth leaves the bar just as dense.
    const Transform placements[] = {
        Transform::scaling({0.01f, 30.0f, 2.0f}),
        Transform::scaling({-1.0f, 1.0f, 1.0f}),
        {{{{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}}, {100.0f, -40.0f, 7.0f}},
    };
    TestVolume volume(kBar, [](const Vector& p) { return 0.004f * p.x + 0.01f * p.y; });
    TestRay ray{.start = {-5.0f, 0.2f, 3.0f}, .end = {40.0f, 3.7f, 0.5f}};
    // This light depends on position, and the colours below must still match after the volume has
    // moved. That holds only if the position handed to the light is in grid space.
    ray.illuminator.light = [](const Vector& p) { return Color(p.x / 33, p.y / 4, p.z / 4); };
    const Shaded expected = ray.shade({&volume});

    for (const Transform& placement : placements) {
        volume.place(placement);
        // The copy keeps the light and everything else, and only the two ends go through the
        // placement, so that the moved ray crosses the same cells as the first one.
        TestRay moved = ray;
        moved.start = placement * ray.start;
        moved.end = placement * ray.end;
        const Shaded shaded = moved.shade({&volume});
        EXPECT_THAT(shaded.alpha, IsNear(expected.alpha, 1e-4f));
        EXPECT_THAT(shaded.color, IsNear(expected.color, 1e-4f));
    }
}

TEST(ColorRay, CountsTheCellsBetweenItsEnds)
{
    // A march takes steps of 0.8 cells. From x = 23 to the end of the bar at 33 there are 10
    // cells, 10 / 0.8 = 12.5, so 13 steps count. On the diagonal each step covers 0.8 cells along
    // every axis: 9 / 0.8 = 11.25 gives 12 steps, each longer by the square root of 3. The ray
    // that grazes an edge meets the box only at the point (0, 0, 2), which makes no segment.
    const struct {
        const char* name;
        Vec3i size;
        Vector start, end;
        float length; // In whole steps, the last of which counts in full.
    } cases[] = {
        {"starts inside", kBar, {23.0f, 2, 2}, {99, 2, 2}, 13 * 0.8f},
        {"ends inside", kBar, {99, 2, 2}, {23.0f, 2, 2}, 13 * 0.8f},
        {"ends at infinity", kBar, {-1, 2, 2}, {1e30f, 2, 2}, kColorLength},
        {"diagonal", {9, 9, 9}, {-1, -1, -1}, {20, 20, 20}, 12 * 0.8f * std::sqrt(3.0f)},
        {"across a sheet", {1, 4, 4}, {-1, 2, 2}, {5, 2, 2}, 2 * 0.8f},
        {"along a sheet", {33, 1, 1}, {-1, 0.5f, 0.5f}, {99, 0.5f, 0.5f}, kColorLength},
        {"empty grid", {0, 0, 0}, {-1, 0, 0}, {5, 0, 0}, 0.0f},
        {"no length", kBar, {5, 2, 2}, {5, 2, 2}, 0.0f},
        {"grazes an edge", kBar, {-1, 1, 2}, {1, -1, 2}, 0.0f},
    };
    for (const auto& [name, size, start, end, length] : cases) {
        TestVolume volume(size, constant(0.1f));
        const Shaded shaded = TestRay{.start = start, .end = end}.shade({&volume});
        // The comparison turns into 0 or 1: a ray with any length inside the grid gets exactly one
        // segment, and one without gets none, not a segment of zero length.
        EXPECT_EQ(shaded.segments, length > 0.0f) << name;
        EXPECT_THAT(shaded.alpha, IsNear(alphaOf(0.1f * length), kMarchTolerance)) << name;
    }
}

TEST(ColorRay, OverlappingVolumesMixAndTouchingOnesHideEachOther)
{
    TestVolume red(kBar, constant(0.02f)), blue(kBar, constant(0.06f));
    red.params.simpleColor = {1, 0, 0};
    blue.params.simpleColor = {0, 0, 1};
    const float redAlpha = alphaOf(0.02f * kColorLength).r, blueAlpha = alphaOf(0.06f * kColorLength).r;
    // Transmittances multiply whether the volumes overlap or follow each other, so this one value
    // serves both arrangements. Only the colour tells them apart.
    const float alpha = 1.0f - (1.0f - redAlpha) * (1.0f - blueAlpha);

    const Shaded mixed = TestRay().shade({&blue, &red});
    EXPECT_NEAR(mixed.alpha.r, alpha, kMarchTolerance);
    // Where the volumes overlap, each colour counts by its share of the density: 0.02 against 0.06
    // is one quarter red and three quarters blue.
    EXPECT_THAT(mixed.color, IsNear(Color(0.25f, 0.0f, 0.75f) * alpha, 0.01f));

    // This moves blue to where red ends. Red now lies in front, and blue is dimmed by what red
    // lets through, although blue still comes first in the list: the order must come from the ray
    // and not from the caller.
    blue.place(Transform::translation({33, 0, 0}));
    const Shaded stacked = TestRay().shade({&blue, &red});
    EXPECT_NEAR(stacked.alpha.r, alpha, kMarchTolerance);
    EXPECT_THAT(stacked.color, IsNear(Color(redAlpha, 0.0f, (1.0f - redAlpha) * blueAlpha), kMarchTolerance));

    // Along the wall that two volumes share, a ray is in exactly one of them.
    EXPECT_EQ((TestRay{.start = {33, -1, 2}, .end = {33, 9, 2}}.shade({&blue, &red}).segments), 1);
}

TEST(ColorRay, NoTwoStepsAreLitWithTheSameSampleIndex)
{
    TestVolume first(kBar, constant(0.02f)), second(kBar, constant(0.02f));
    // The shift makes the ray cross a stretch with one volume, then one with both, then one with
    // the second alone, so the index has to stay unique across these changes too.
    second.place(Transform::translation({10, 0, 0}));

    TestRay ray;
    std::set<uint32_t> indices;
    // The light is called once per lit step and notes the index in use at that moment. A repeated
    // index would be stored once only, and the set would end up smaller than the number of calls.
    ray.illuminator.light = [&](const Vector&) {
        indices.insert(ray.illuminator.stepCount);
        return kWhite;
    };
    ray.shade({&first, &second});
    EXPECT_EQ(std::ssize(indices), ray.illuminator.lightingCalls);
}

TEST(ColorRay, EveryWayOfReadingTheGridGivesTheSamePicture)
{
    TestVolume volume(kBar, [](const Vector& p) { return 0.1f + 0.05f * std::sin(p.x + 2 * p.y + 3 * p.z); });
    std::vector<Color> ramp;
    for (int i = 0; i < kRampSize; ++i)
        ramp.push_back(kFire * (float(i) / kRampSize));
    volume.flags.set(VolumeFlag::Emission);
    // Both slots point into the same vector, and the volume gets only a raw pointer, so the ramp
    // has to live and keep its size for as long as the volume is shaded.
    volume.emissionRamp = volume.diffuseRamp = ramp.data();
    volume.params.channelUseMask = {ChannelRequest::Emission, ChannelRequest::Diffuse};
    volume.fill(ChannelSlot::Emission, [](const Vector& p) { return p.x + p.z; });
    volume.channelMapping[ChannelSlot::Emission] = {.offset = 0.1f, .scale = 0.02f};
    volume.channelMapping[ChannelSlot::Diffuse] = {.offset = 0.3f}; // All that an empty slot gives.

    TestRay ray{.start = {-1.0f, 0.2f, 3.6f}, .end = {40.0f, 3.8f, 0.1f}};
    volume.params.motionBlur = true; // It moves nothing at time 0, but rules out the short cuts.
    const Color expected = ray.shade({&volume}).color;
    volume.params.motionBlur = false;
    // Exact equality is intended here and for the texture below: the short cuts may skip work but
    // not change a single bit. Only the held copy at the end is allowed a small tolerance.
    EXPECT_EQ(ray.shade({&volume}).color, expected);

    // A texture that changes nothing sends the march the long way, past all that a plain one leaves out.
    volume.flags.set(VolumeFlag::TransparencyModulated);
    volume.texture = [](auto...) { return kWhite; };
    EXPECT_EQ(ray.shade({&volume}).color, expected);
    // The flag has to go before the next comparison, or the march would still take the long way
    // and the held copy would not be tried with the short cuts.
    volume.flags.clear(VolumeFlag::TransparencyModulated);

    volume.setChannelSource(nullptr, ChannelSlot::Transparency,
                            heldCopy(volume.channelSlots[ChannelSlot::Transparency]));
    EXPECT_THAT(ray.shade({&volume}).color, IsNear(expected, 1e-4f));
}

TEST(ColorRay, ReadingTheGridAheadChangesNothing)
{
    // One channel gives the smoke and, through a ramp, the fire, so that a march reads it a step ahead. When the
    // second volume's first step draws a new jitter, the first volume's next sample is not where it read.
    std::vector<Color> ramp;
    for (int i = 0; i < kRampSize; ++i)
        ramp.push_back(kFire * (float(i) / kRampSize));
    const auto smoke = makeChannel<float>(kBar, [](const Vector& p) { return 0.1f + 0.05f * std::sin(p.x + 2 * p.y); });
    TestVolume first(kBar), second(kBar);
    // The second volume begins ten cells into the first, so its first step falls in the middle of
    // the first one's march, when a value has already been read ahead.
    second.place(Transform::translation({10, 0, 0}));
    for (TestVolume* volume : {&first, &second}) {
        volume->flags.set({VolumeFlag::Emission, VolumeFlag::Jitter});
        volume->emissionRamp = ramp.data();
        volume->params.channelUseMask = ChannelRequest::Emission;
        // Both slots get the very same channel object, which is what lets one read serve the smoke
        // and the fire.
        volume->setChannelSource(nullptr, ChannelSlot::Emission, smoke);
        volume->setChannelSource(nullptr, ChannelSlot::Transparency, smoke);
    }
    const TestRay ray{.start = {-1.0f, 1.3f, 1.6f}, .end = {40.0f, 2.2f, 2.4f}};
    // Each run shades its own copy of the ray, so both begin with the same illuminator state and
    // draw the same jitter. Without that the exact comparisons below could not hold.
    const Shaded plain = TestRay(ray).shade({&first, &second});

    // A texture that changes nothing sends the march the long way, which reads each sample where it is.
    for (TestVolume* volume : {&first, &second}) {
        volume->flags.set(VolumeFlag::TransparencyModulated);
        volume->texture = [](auto...) { return kWhite; };
    }
    const Shaded longWay = TestRay(ray).shade({&first, &second});
    EXPECT_EQ(plain.color, longWay.color);
    EXPECT_EQ(plain.alpha, longWay.alpha);
}

TEST(ColorRay, FireModes)
{
    TestVolume volume(kBar, constant(0.0f));
    // Without smoke there is no opacity to weight the fire with, so the picture stays black
    // however bright the fire is.
    volume.ignite(kFire, FireOpacityMode::SmokeOpacity);
    EXPECT_EQ(TestRay().shade({&volume}).color, kBlack);

    volume.ignite(kFire, FireOpacityMode::FullyVisible);
    const Shaded glow = TestRay().shade({&volume});
    // Fully visible fire adds its colour per cell of length, with no opacity involved. It
    // therefore neither covers the background nor casts a shadow.
    EXPECT_THAT(glow.color, IsNear(kFire * kColorLength, 1e-3f));
    EXPECT_EQ(glow.alpha, kBlack);
    EXPECT_EQ(TestRay().shadow({&volume}), kWhite);

    // Fire with its own opacity takes the smoke's place, unless it is too faint to count.
    volume.fill(ChannelSlot::Transparency, constant(0.1f));
    // The last argument is the logarithm of what one cell lets through. 0.03 * log(0.5) therefore
    // equals a smoke density of 0.03, and the smoke's own 0.1 must leave no trace in the opacity.
    volume.ignite(kFire, FireOpacityMode::OwnOpacity, 0.03f * std::log(0.5f));
    const Shaded fire = TestRay().shade({&volume});
    EXPECT_THAT(fire.alpha, IsNear(alphaOf(0.03f * kColorLength), kMarchTolerance));
    EXPECT_THAT(fire.color, IsNear(kFire * fire.alpha, 1e-4f));

    // So faint an opacity makes the march fall back on the smoke: the expected colour is that of
    // density 0.1 with no fire in it.
    volume.ignite(kFire, FireOpacityMode::OwnOpacity, -0.0005f);
    EXPECT_THAT(TestRay().shade({&volume}).color, IsNear(alphaOf(0.1f * kColorLength), kMarchTolerance));
}

TEST(ColorRay, ThresholdsAndTheTransparentCellMapSaveWork)
{
    TestVolume volume(kBar, constant(1.0f));
    volume.params.stoptransp = 0.01f;
    TestRay ray;
    // Nine steps alone would give 1 - 0.5^7.2, about 0.993. Once the march stops early, the
    // opacity is rounded up to exactly 1, and the shadow below to exactly 0.
    EXPECT_EQ(ray.shade({&volume}).alpha, kWhite);
    EXPECT_EQ(ray.illuminator.lightingCalls, 9); // 0.5^(9 * 0.8) is the first power below 0.01.
    EXPECT_EQ(ray.shadow({&volume}), kBlack);

    volume.fill(ChannelSlot::Transparency, constant(0.01f));
    // One step of 0.8 cells at density 0.01 absorbs 1 - 0.5^0.008, about 0.0055. That is under the
    // threshold, so the steps are skipped without being lit and the call count stays at 9.
    volume.params.skiptransp = 0.008f;
    EXPECT_EQ(ray.shade({&volume}).alpha, kBlack);
    EXPECT_EQ(ray.illuminator.lightingCalls, 9);

    // The ray runs through row (1, 1), which the spline rounds to (1, 2).
    volume.params.skiptransp = 0.0f;
    ASSERT_TRUE(volume.transparentCells.resize(cellCount(kBar)));
    for (int x = 0; x < 10; ++x)
        volume.transparentCells.set(cellIndex(kBar, {x, 1, 1}));
    // The bar takes 33 / 0.8 = 41.25, so 42 steps. The ten marked cells hold 12 of them, which
    // leaves 30 that add smoke. With the spline the march looks at another row, where no cell is
    // marked, and so gets the full length back.
    EXPECT_THAT(ray.shade({&volume}).alpha, IsNear(alphaOf(0.01f * 30 * 0.8f), kMarchTolerance));
    volume.params.sampler = Sampler::Spline;
    EXPECT_THAT(ray.shade({&volume}).alpha, IsNear(alphaOf(0.01f * kColorLength), kMarchTolerance));
}

TEST(ColorRay, BorderFadeThinsTheSmokeInProportion)
{
    // The ray is one cell from a wall for all but its ends, so a fade of two cells halves the smoke.
    TestVolume volume({33, 9, 9}, constant(0.1f));
    volume.params.borderFade = 2.0f;
    TestRay ray{.start = {4.0f, 1.0f, 4.0f}, .end = {27.0f, 1.0f, 4.0f}};
    // From x = 4 to 27 there are 23 cells, 23 / 0.8 = 28.75, so 29 steps at half of the density
    // 0.1.
    EXPECT_THAT(ray.shade({&volume}).alpha, IsNear(alphaOf(0.05f * 29 * 0.8f), kMarchTolerance));

    volume.flags.set(VolumeFlag::TransparencyFromTexture);
    volume.texture = [](auto...) { return Color(1.0f, 0.5f, 0.0f); };
    ray.start.y = ray.end.y = 0.0f;
    // On the wall itself the fade is 0. It removes the channel with opacity 0.5 completely, but a
    // channel that is fully opaque has no finite thickness to scale down and stays at 1.
    EXPECT_EQ(ray.shade({&volume}).alpha, Color(1.0f, 0.0f, 0.0f));
}

TEST(ColorRay, ProbabilisticShadingIsRightOnAverage)
{
    TestVolume volume(kBar, constant(0.05f));
    volume.fill(ChannelSlot::Emission, constant(0.0f));
    TestRay ray;
    ray.illuminator.light = [](const Vector& p) { return Color(p.x / 33, 1.0f - p.x / 33, 1.0f); };

    for (FireOpacityMode mode : {FireOpacityMode::SmokeOpacity, FireOpacityMode::OwnOpacity}) {
        volume.ignite(kFire * 0.5f, mode, -0.03f);
        // The inner loop ends with this flag set, so the second mode would get a random reference
        // if it were not cleared first. With no samples asked for either, the reference lights its
        // steps in full.
        volume.flags.clear(VolumeFlag::ProbabilisticPrimary);
        ray.samples = 0;
        const Shaded expected = ray.shade({&volume});

        for (int samples : {4, 0}) { // Chosen by the integrator, then by the step itself.
            constexpr int kRays = 10000;
            ray.samples = samples;
            // Exactly one of the two methods is active in each pass: four samples without the
            // flag, or the flag without samples.
            volume.flags.set(VolumeFlag::ProbabilisticPrimary, samples == 0);
            ray.illuminator.lightingCalls = 0;
            volume.params.stoptransp = 0.01f;
            Shaded mean;
            for (int i = 0; i < kRays; ++i) {
                const Shaded shaded = ray.shade({&volume});
                // With four samples a single ray may miss the true opacity by a quarter at most.
                // With one step chosen by chance the bound of 1 allows any opacity from 0 to 1,
                // and only the mean says something.
                ASSERT_NEAR(shaded.alpha.r, expected.alpha.r, 1.0f / std::max(samples, 1));
                mean.alpha += shaded.alpha / kRays;
                mean.color += shaded.color / kRays;
            }
            const float tolerance = samples ? 0.01f : 0.025f; // About three standard deviations.
            EXPECT_THAT(mean.alpha, IsNear(expected.alpha, tolerance)) << samples;
            EXPECT_THAT(mean.color, IsNear(expected.color, tolerance)) << samples;
            // This is the gain that pays for the noise: a ray lights at most four steps, or at
            // most one, however many it marches through.
            EXPECT_LE(ray.illuminator.lightingCalls, kRays * std::max(samples, 1));
        }
    }
}

TEST(ColorRay, ExponentActsOnTheUnpremultipliedColor)
{
    TestVolume volume(kBar);
    volume.flags.set(VolumeFlag::TransparencyFromTexture);
    volume.texture = [](auto...) { return Color(0.02f, 0.1f, 0.0f); };
    volume.params.simpleColor = Color(0.25f);
    const Shaded shaded = TestRay{.exponent = 0.5f}.shade({&volume});
    EXPECT_NEAR(shaded.alpha.g, 1.0f - std::pow(0.9f, kColorLength), 1e-5f);
    // The root of 0.25 is 0.5, which is then weighted by the opacity. Taking the root after the
    // weighting would be wrong: at opacity 0.64 it gives 0.4 instead of 0.32.
    EXPECT_THAT(shaded.color, IsNear(shaded.alpha * 0.5f, 1e-5f));
}

TEST(ColorRay, RayKindsAndNodePropertiesDecideWhatIsSeen)
{
    using enum RenderFlag;
    using enum ShadingFlag;
    // Blocking and brightness are separate columns because a volume can be left out altogether or
    // be seen as black. Depth 2 still equals the limit of two bounces and gets the GI multiplier
    // of 3, while depth 3 is dark but opaque. A prepass ray is lit in spite of its depth and of a
    // node without GI.
    const struct {
        const char* name;
        RenderFlags node;
        ShadingFlags ray;
        int depth;
        bool blocks;
        float brightness;
    } cases[] = {
        {"hidden", HiddenFromReflections, {}, 0, false, 0.0f},
        {"bounce", GeneratesGI, {SecondaryRay, IndirectRay}, 2, true, 3.0f},
        {"bounce too many", GeneratesGI, {SecondaryRay, IndirectRay}, 3, true, 0.0f},
        {"no GI", {}, {SecondaryRay, IndirectRay}, 1, false, 0.0f},
        {"prepass", {}, {SecondaryRay, IndirectRay, PrepassRay}, 9, true, 3.0f},
        {"no caustics", {}, CausticsRay, 0, true, 0.0f},
        {"caustics", ReceivesCaustics, CausticsRay, 0, true, 1.0f},
    };
    for (const auto& [name, node, kind, depth, blocks, brightness] : cases) {
        TestVolume volume(kBar, constant(0.1f));
        volume.renderFlags = node;
        volume.params.bounces = 2;
        volume.params.giMultiplier = 3.0f;
        TestRay ray;
        // Every case sends a ray of this type, but only the node that carries the same bit
        // disappears.
        ray.illuminator.rayTypeBits = HiddenFromReflections;
        ray.illuminator.flags = kind;
        ray.illuminator.depth = depth;
        const Shaded shaded = ray.shade({&volume});
        // The bar lets 0.5^3.36, about 0.097, through, so a volume that is seen lies only just
        // above 0.9.
        EXPECT_EQ(shaded.alpha.r > 0.9f, blocks) << name;
        EXPECT_THAT(shaded.color, IsNear(shaded.alpha * brightness, 1e-4f)) << name;
    }
}

TEST(ColorRay, SixteenSegmentsNeedNoHeapAndMoreFailCleanly)
{
    // A list does not move its elements when it grows, so the pointers collected below stay valid.
    // A vector of volumes would break them.
    std::list<TestVolume> storage;
    std::vector<VolumeShader*> volumes;
    for (int i = 0; i < 40; ++i)
        volumes.push_back(&storage.emplace_back(kBar, constant(0.005f)));
    TestRay ray;
    {
        const FailAllocation failure;
        // Any allocation in this scope would fail and be recorded, so the segments of 16 volumes
        // have to fit in storage that the ray already has.
        EXPECT_EQ(ray.shade({volumes.begin(), volumes.begin() + 16}).segments, 16);
        EXPECT_FALSE(failure.happened());
    }
    const int failures = forEachFailingAllocation([&](const FailAllocation& failure) {
        const Color alpha = ray.shade(volumes).alpha;
        // The outcome is all or nothing. If an allocation failed, the result is empty, and
        // otherwise all 40 volumes add up to a density of 40 * 0.005 = 0.2. A picture with some
        // volumes missing is not accepted.
        EXPECT_THAT(alpha, IsNear(alphaOf(failure.happened() ? 0.0f : 0.2f * kColorLength), kMarchTolerance));
    });
    // Without a single failure the loop above would have proved nothing about running out of
    // memory.
    EXPECT_GT(failures, 0);
}

TEST(ColorRay, TheBoxTreeChangesNothingButTheWork)
{
    for (int count : {30, 1100}) { // One query for all hits, and one that searches front to back.
        OwnedBoxTree tree;
        tree.enabled = true;
        std::list<TestVolume> storage;
        std::vector<VolumeShader*> volumes;
        for (int i = 0; i < count; ++i) {
            TestVolume& volume = storage.emplace_back(Vec3i{4, 4, 4}, constant(0.05f));
            // Multiplying by 7 modulo 10 visits each of the ten places in a row once but out of
            // order: 0, 21.7, 12.4 and so on. At a spacing of 3.1 the boxes, 4 wide, overlap their
            // neighbours. Rows lie 5 apart, so the ray meets the ten boxes of one row only.
            volume.place(Transform::translation({float(i * 7 % 10) * 3.1f, float(i / 10) * 5.0f, 0.0f}));
            // Each box in a row has its own red, so a wrong order or a box left out changes the
            // colour.
            volume.params.simpleColor.r = float(i % 10) / 10;
            tree.add(volume);
            volumes.push_back(&volume);
        }

        const Shaded expected = TestRay().shade(volumes);
        const Shaded shaded = TestRay{.tree = &tree}.shade(volumes);
        // A depth of zero would mean that there was nothing to descend, and the comparison would
        // say little about the search.
        EXPECT_GT(tree.getDepth(), 0);
        EXPECT_EQ(shaded.segments, 10);
        EXPECT_EQ(shaded.color, expected.color);
    }
}

TEST(ColorRay, HostileNumbersNeitherHangNorReadOutsideTheGrid)
{
    const BoxMesh gizmo({{Vector(1.0f), Vector(20.0f)}});
    const std::function<void(TestVolume&, TestRay&, float)> sabotages[] = {
        [](auto& volume, auto&, float x) { volume.fill(ChannelSlot::Transparency, constant(x)); },
        [](auto& volume, auto&, float x) { volume.fill(ChannelSlot::Emission, constant(x)); },
        [](auto& volume, auto&, float x) { volume.params.rendstep = volume.params.rendshadstep = x; },
        [](auto& volume, auto&, float x) {
            volume.place(Transform::scaling({x, 1.0f, 1.0f}));
        },
        [](auto& volume, auto&, float x) { volume.setTransforms(Transform::scaling(Vector(x)), {}, {}); },
        [](auto& volume, auto&, float x) { volume.velocity = [x](auto) { return Vector(x); }; },
        [](auto& volume, auto&, float x) { volume.texture = [x](auto...) { return Color(x); }; },
        [](auto&, auto& ray, float x) { ray.start.x = x; },
        [](auto&, auto& ray, float x) { ray.end.y = x; },
        [](auto&, auto& ray, float x) { ray.time = x; },
        [&](auto& volume, auto&, float x) {
            volume.gizmoTree = &gizmo;
            volume.setGizmoTransforms(Transform::scaling(Vector(x)), Transform::identity());
        },
    };
    for (const auto& sabotage : sabotages) {
        for (float x : {kNaN, kInfinity, -kInfinity, 1e30f, -1e30f, -1e9f, -1.0f, 0.0f}) {
            TestVolume volume(kBar, constant(0.1f));
            volume.ignite(kFire, FireOpacityMode::SmokeOpacity);
            // Jitter, displacement, motion blur, the light cache and the cell map are all switched
            // on, so that a bad number reaches as many branches as possible. The time of 0.75
            // matters too, because at time 0 motion blur moves nothing.
            volume.flags.set({VolumeFlag::Jitter, VolumeFlag::DisplacementReady});
            volume.params.displ2d = DisplacementMode::Vector;
            volume.params.motionBlur = true;
            volume.params.shutterLength = volume.params.timeStep = 1.0f;
            ASSERT_TRUE(volume.enableLightCache() && volume.transparentCells.resize(cellCount(kBar)));
            TestRay ray{.time = 0.75f};
            // The damage comes last, so that no part of the setup can overwrite it.
            sabotage(volume, ray, x);

            SCOPED_TRACE(testing::Message() << "sabotage " << &sabotage - sabotages << " with " << x);
            const Shaded shaded = ray.shade({&volume});
            // This is a range check: 0.5 with a tolerance of 0.5 accepts each channel from 0 to 1.
            EXPECT_THAT(shaded.alpha, IsNear(Color(0.5f), 0.5f));
            // One infinite or undefined channel is enough to make the sum so, which lets a single
            // test cover all three.
            EXPECT_TRUE(std::isfinite(shaded.color.sum()));
            EXPECT_THAT(ray.shadow({&volume}), IsNear(Color(0.5f), 0.5f));
        }
    }
}

} // namespace
