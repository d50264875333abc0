/*
 * Marches rays through small particle volumes and compares what comes back with answers worked out
 * by hand or by a slower, plainer method. A test sets the shader's settings first, then builds it
 * from particle arrays, and then sends rays with an illuminator that stands in for the renderer.
 * The shared marching helper drives the shader step by step, and the tests read hit distances,
 * colors or opacities from the segment after each step. Illuminators that record surfaces or
 * return made-up light show what the shader asks of the renderer. The last tests leave tracing
 * aside for the particle data interface and for the cache of light per sphere, which threads
 * share.
 */
#include "shaders/particles/sphere_optics.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_particles.h"
#include "tests/support/test_volume.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

namespace {

using namespace TestSupport;
using KUtils::Color;
using KUtils::Vector;
using enum ParticleMode;

constexpr Vector kAlongX(1, 0, 0);

/// Calls `visit(segment)` after each step of a ray from `origin`.
template <typename Visit>
void march(TestParticleShader& shader, VolumeShader::Illuminator& illuminator, const Vector& origin,
           const Vector& direction, bool color, float time, Visit visit)
{
    VolumeSegment segment;
    segment.init(GridRay::make(KUtils::Transform::identity(), origin, direction, 0, 1000), &shader, true);
    // Callers choose the kind of ray here. The statistics test relies on it, as rays with and
    // without color are counted apart.
    segment.flags.set(SegmentFlag::Color, color);
    illuminator.setVolume(&shader);
    // Only the first call of a ray has `first` set. The call that returns false ends the loop
    // before `visit`, so a visitor sees just the steps that found something.
    for (bool first = true; shader.shade(segment, illuminator, time, first); first = false)
        visit(segment);
}

// Gives the ray parameter after each step, which is the distance from `origin` only if `direction`
// has unit length.
std::vector<float> hitsOf(TestParticleShader& shader, const Vector& origin, const Vector& direction, float time = 0)
{
    TestIlluminator illuminator;
    std::vector<float> hits;
    march(shader, illuminator, origin, direction, false, time, [&](auto& segment) { hits.push_back(segment.ray.t); });
    return hits;
}

TEST(SphereTracing, DropsShowTheEndsOfTheMergedIntervals)
{
    ArrayParticles system = ArrayParticles::cloud(2000, 20, 1);
    system.velocities = ArrayParticles::cloud(2000, 2, 0, 2).positions;
    for (size_t i = 0; i < system.velocities.size(); i += 2)
        system.velocities[i] *= 0.01f; // These get upright boxes.

    for (const bool blurred : {false, true}) {
        TestParticleShader shader(Drops);
        if (blurred)
            shader.openShutter();
        // Set with the shutter closed as well, where the expected centers below ignore it.
        shader.params.shutterOffset = 3;
        shader.build(system);

        int compared = 0;
        for (const Vector& target : ArrayParticles::cloud(150, 20, 0, 3).positions) {
            const Vector origin(-10, 3, 25);
            const Vector direction = normalize(target - origin);
            // Ties the time to the target, so that the blurred rays sample many moments of the
            // shutter.
            const float time = target.x / 20;

            std::vector<std::pair<double, double>> intervals;
            bool grazes = false;
            for (size_t i = 0; i < system.sizes.size(); ++i) {
                // The center relative to the ray's origin. The offset of 3 less half a shutter
                // gives the 2.5, so time 0.5 lies exactly 3 velocities from the stored position.
                const Vector center = system.positions[i] + system.velocities[i] * (blurred ? time + 2.5f : 0) - origin;
                // The squared half chord: radius squared less the squared distance of the center
                // from the ray, which the cross product gives for a unit direction. A radius of 1
                // at a distance of 0.6 leaves 0.64, so the ray is inside for 0.8 on either side of
                // the middle. A negative value is a miss.
                const double halfSqr = KUtils::sqr(system.sizes[i]) - cross(center, direction).lengthSqr();
                // Near a tangent, rounding decides whether the tracer sees a hit, so such a ray
                // has no dependable answer.
                grazes |= std::abs(halfSqr) < 1e-3;
                if (const double middle = dot(center, direction); halfSqr > 0)
                    intervals.emplace_back(middle - std::sqrt(halfSqr), middle + std::sqrt(halfSqr));
            }
            // Sorted by entry, the intervals can be merged in one pass that looks only at the last
            // end.
            std::ranges::sort(intervals);
            std::vector<double> ends;
            for (const auto& [enter, leave] : intervals) {
                // Where an interval starts or ends almost at the last end, rounding could join or
                // part the two, or swap which sphere ends the union.
                grazes |=
                    !ends.empty() && std::min(std::abs(enter - ends.back()), std::abs(leave - ends.back())) < 1e-3;
                // The last element is the exit of the latest merged interval. Intervals 1 to 3, 2
                // to 5 and 6 to 7 become the ends 1, 5, 6, 7: the second only pushes the exit from
                // 3 to 5, and the third starts a new pair.
                if (ends.empty() || enter > ends.back())
                    ends.insert(ends.end(), {enter, leave});
                ends.back() = std::max(ends.back(), leave);
            }
            if (grazes)
                continue;

            const std::vector<float> hits = hitsOf(shader, origin, direction, time);
            // The counts must agree before the loop may index both lists.
            ASSERT_EQ(hits.size(), ends.size()) << blurred;
            for (size_t i = 0; i < hits.size(); ++i, ++compared)
                ASSERT_NEAR(hits[i], ends[i], 2e-3);
        }
        // Without this, the test could pass with nearly all rays skipped or missing everything.
        EXPECT_GT(compared, 1000);
    }
}

TEST(SphereTracing, AMovingSpheresBoxHoldsItThroughoutTheShutter)
{
    for (const Vector& velocity : {Vector(0.01f, 0, 0), Vector(3, 1, -2)}) { // Slow and fast.
        ArrayParticles system({{1, 2, 3}}, {1}, {velocity});
        TestParticleShader shader(Bubbles);
        shader.openShutter();
        shader.params.shutterOffset = 5;
        shader.build(system);

        // Takes world space to the space of the sphere's box, where the box is the cube from -1 to
        // 1 on each axis.
        const KUtils::Transform toCube = inverse(shader.sphereTree.getStretch(0));
        // For straight motion the two ends of the shutter suffice, as a convex box that holds both
        // also holds the path between them.
        for (const float time : {0.0f, 1.0f})
            for (int axis = 0; axis < 3; ++axis)
                for (const float side : {-1.0f, 1.0f}) {
                    // One of the six points where the unit sphere reaches farthest along a world
                    // axis.
                    Vector extreme = shader.sphereTree.getParticlePosition(0, time);
                    extreme[axis] += side;
                    const Vector inCube = toCube * extreme;
                    EXPECT_LE(std::max({std::abs(inCube.x), std::abs(inCube.y), std::abs(inCube.z)}), 1.0f + 1e-5f)
                        << velocity.x << ' ' << time;
                }
    }
}

TEST(SphereTracing, EachModeShowsItsSurfacesOfOverlappingSpheres)
{
    // Spheres at x = 0 with radius 2 and at x = 3 with `secondRadius`. The surfaces are given as
    // places on the x axis, not as distances. Cells of equal size meet at a flat wall halfway, at
    // 1.5, drops merge into one body from -2 to 5, and a ray that starts inside at 0 does not see
    // the front at -2.
    const struct {
        ParticleMode mode;
        float secondRadius, start;
        std::vector<float> surfaces;
    } cases[] = {
        {Cells, 2, -10, {-2, 1.5f, 5}},
        {Cells, 2, 0, {1.5f, 5}},
        {Cells, 4, -10, {-2, std::sqrt(10.0f) - 3, 7}}, // A curved wall: 2 (1 - x^2 / 4) = 4 (1 - (x - 3)^2 / 16).
        {Drops, 2, -10, {-2, 5}},
        {Drops, 2, 0, {5}},
        {Bubbles, 0.5f, -10, {-2, 2, 2.5f, 3.5f}},
    };
    for (const auto& [mode, secondRadius, start, surfaces] : cases) {
        TestParticleShader shader(mode);
        shader.build({{{0, 0, 0}, {3, 0, 0}}, {2, secondRadius}});
        const std::vector<float> hits = hitsOf(shader, {start, 0, 0}, kAlongX);
        ASSERT_EQ(hits.size(), surfaces.size()) << int(mode) << " from " << start;
        // The ray runs along x, so adding its start turns a distance into a place: a hit at 8 from
        // -10 lies at -2.
        for (size_t i = 0; i < hits.size(); ++i)
            EXPECT_NEAR(hits[i] + start, surfaces[i], 1e-4f) << int(mode) << " from " << start;
    }
}

TEST(SphereShading, ReflectanceIsFresnels)
{
    // Head on, the reflectance is ((1.5 - 1) / (1.5 + 1))^2 = 0.04.
    EXPECT_NEAR(computeFresnel(-1, 1.5f).reflectance, 0.04f, 1e-6f);
    // At Brewster's angle one polarization is not reflected at all, which leaves half of the
    // other: (1.25 / 3.25)^2 / 2 = 0.073964.
    EXPECT_NEAR(computeFresnel(std::cos(std::atan(1.5f)), 1.5f).reflectance, 0.073964f, 1e-5f);
    // A cosine of 0.5 is a sine of 0.866, and 0.866 * 1.5 exceeds 1, so the reflection is total.
    // The test is for exactly 1.
    EXPECT_EQ(computeFresnel(0.5f, 1 / 1.5f).reflectance, 1.0f);
}

/// Notes down each surface that a ray meets, and lets it go on.
struct SurfaceRecorder : TestIlluminator {
    bool traceReflectRefract(const ParticleSurfaceHit& hit, VolumeSegment&, ParticleSurfaceRays&) override
    {
        hits.push_back(hit);
        return true;
    }
    // In the order along the ray, so that the tests can tell an entry from an exit by its index.
    std::vector<ParticleSurfaceHit> hits;
};

TEST(SphereShading, DropsBendRaysBySnellsLawAndBubblesDoNot)
{
    for (const ParticleMode mode : {Drops, Bubbles}) {
        TestParticleShader shader(mode);
        shader.settings.ri = 1.5f;
        shader.build({{{0, 0, 0}}});
        SurfaceRecorder recorder;
        march(shader, recorder, {-5, 0.6f, 0}, kAlongX, true, 0, [](auto&) {});

        ASSERT_EQ(recorder.hits.size(), 2u);
        EXPECT_EQ(recorder.hits[0].refracts, mode == Drops);
        // The ray passes 0.6 from the center of a unit sphere, so it meets the surface at a sine
        // of 0.6, and 0.4 is left inside.
        EXPECT_NEAR(std::sqrt(recorder.hits[0].transmittedSineSqr), 0.6f / 1.5f, 1e-4f);
        // The recorder leaves the ray straight, so the exit is met at 0.6 too. Leaving a drop
        // gives 0.9, while a bubble's far wall is treated like its near one and gives 0.4 again.
        EXPECT_NEAR(std::sqrt(recorder.hits[1].transmittedSineSqr), mode == Drops ? 0.6f * 1.5f : 0.6f / 1.5f, 1e-4f);
    }
}

TEST(SphereShading, UnderALiquidEveryBubbleAlongARayIsAnAirPocket)
{
    TestVolume water({16, 16, 16});
    water.fill(ChannelSlot::Surface, constant(1.0f));
    // Centers the liquid on the origin, where it reaches from -8 to 8, so the ray already starts
    // in water at x = -5.
    water.place(KUtils::Transform::translation(Vector(-8.0f)));

    TestParticleShader shader(Bubbles);
    shader.settings.ri = 1.5f;
    shader.liquid = {&water, nullptr};
    shader.build({{{0, 0, 0}, {3, 0, 0}}});
    SurfaceRecorder recorder;
    march(shader, recorder, {-5, 0.6f, 0}, kAlongX, true, 0, [](auto&) {});

    // Snell's law for a ray that meets each wall at a sine of 0.6: into the air 0.6 * 1.5, back into water 0.6 / 1.5.
    ASSERT_EQ(recorder.hits.size(), 4u);
    // Even hits enter a bubble and odd ones leave it. The second pair shows that the ray is back
    // in water between the bubbles.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(recorder.hits[i].refracts) << i;
        EXPECT_NEAR(std::sqrt(recorder.hits[i].transmittedSineSqr), i % 2 ? 0.6f / 1.5f : 0.6f * 1.5f, 1e-4f) << i;
    }
}

TEST(PointShading, PointsDimARayByTheShareOfItsFootprintThatTheyCover)
{
    constexpr float kPixelAngle = 0.01f;
    // Not in the order along the ray. The cone's radius is 0.01 times the distance, so the first
    // point, with radius 0.1 in a cone of 0.5, covers 0.2^2 = 0.04 of it. The third covers (0.15 /
    // 0.3)^2 = 0.25, and the fourth, 0.4 off the axis, has its center outside the 0.3 of the cone.
    const ArrayParticles system({{50, 0, 0}, {10, 0, 0}, {30, 0.2f, 0}, {30, 0.4f, 0}, {20, 0, 0}},
                                {0.1f, 0.5f, 0.15f, 1, 0.1f});
    TestParticleShader shader(Points);
    shader.settings.ptAlpha = 0.6f;
    shader.build(system);

    TestIlluminator illuminator;
    illuminator.camera = {true, {{{{0, 1, 0}, {0, 0, 1}, kAlongX}}, {}}, kPixelAngle};
    float transmittance = 1;
    march(shader, illuminator, {}, kAlongX, true, 0, [&](auto& segment) {
        EXPECT_EQ(segment.color, segment.opacity);
        transmittance *= 1 - segment.opacity.g;
    });
    // The fourth lies outside the cone, and the second more than fills it.
    EXPECT_NEAR(transmittance, (1 - 0.6f * 0.04f) * (1 - 0.6f) * (1 - 0.6f * 0.25f) * (1 - 0.6f * 0.25f), 1e-5f);
}

TEST(ParticleStatistics, TheLogCountsEachKindOfRaySinceTheLastTreeAndAllOnesBeforeTheFirst)
{
    TestParticleShader shader(Points);
    const auto statsLogged = [&] {
        const LogCapture log;
        shader.releaseFrameData();
        const std::string text = log.text();
        // Drops whatever the log says before the counts. If they are missing, `substr` throws and
        // the test fails.
        return text.substr(text.find(" steps:"));
    };
    // The largest 32-bit number, with all bits set, shows that no tree has been built yet.
    const std::string never = " steps:4294967295/4294967295 collected prt:4294967295/4294967295 "
                              "cycles:4294967295/4294967295\n";
    EXPECT_EQ(statsLogged(), never);

    const ArrayParticles system({{10, 0, 0}, {5, 5, 5}, {15, -5, -5}}, {1, 1, 1}); // Only the first is on the ray.
    shader.build(system);
    TestIlluminator illuminator;
    illuminator.camera = {true, {{{{0, 1, 0}, {0, 0, 1}, kAlongX}}, {}}, 0.01f};
    // Each ray takes a step to its point and another that finds nothing more.
    for (const bool color : {false, true, true})
        march(shader, illuminator, {}, kAlongX, color, 0, [](auto&) {});
    // Rays without color come before the slash and those with color after it: one ray of two
    // steps, then two rays with four.
    const std::string counted = " steps:2/4 collected prt:1/2 cycles:0/0\n";
    EXPECT_EQ(statsLogged(), counted);
    EXPECT_EQ(statsLogged(), counted) << "only a tree starts the counts again";

    shader.build(system);
    // A new tree starts from zero, not from the all-ones value.
    EXPECT_EQ(statsLogged(), " steps:0/0 collected prt:0/0 cycles:0/0\n");
}

TEST(ParticleShading, GIRaysStopAtOneParticleAsOftenAsTheParticlesAreOpaque)
{
    // Each of a bubble's two surfaces reflects a ninth.
    for (const auto& [mode, opacity] : {std::pair(Bubbles, 17.0f / 81), {Points, 0.6f}}) {
        // A bubble lets 8/9 * 8/9 = 64/81 of the light through its two surfaces, which leaves
        // 17/81 as its opacity.
        TestParticleShader shader(mode);
        shader.flags.set(VolumeFlag::ProbabilisticBounces);
        shader.settings.ptAlpha = 0.6f;
        shader.params.simpleColor = Color(0.5f);
        shader.build({{{10, 0, 0}, {5, 5, 5}, {15, -5, -5}}, {1, 1, 1}}); // The others only widen the bounds.

        TestIlluminator illuminator;
        illuminator.flags.set(ShadingFlag::SecondaryRay);
        illuminator.camera = {true, {{{{0, 1, 0}, {0, 0, 1}, kAlongX}}, {}}, 0.01f};
        constexpr int kRays = 4000;
        int stopped = 0;
        for (int ray = 0; ray < kRays; ++ray) {
            bool ended = false;
            march(shader, illuminator, {}, kAlongX, true, 0, [&](auto& segment) {
                // Steps that let the ray pass are black in opacity and do not count, nor does any
                // step after the one that finished the ray.
                if (ended || segment.opacity == KUtils::kBlack)
                    return;
                // A particle that stops the ray does so wholly and with its full color, so opacity
                // shows only in how often this happens.
                ASSERT_EQ(segment.opacity, KUtils::kWhite);
                ASSERT_EQ(segment.color, Color(0.5f));
                ended = segment.isFinished();
                ++stopped;
            });
        }
        // With 4000 independent rays the standard error is below 0.008, so the tolerance is more
        // than three of them.
        EXPECT_NEAR(float(stopped) / kRays, opacity, 0.025f) << int(mode);
    }
}

TEST(FogShading, EachCellOfUnitFogHalvesAShadowRay)
{
    TestParticleShader shader(Fog);
    ArrayParticles system = ArrayParticles::cloud(20000, 10, 0.5f);
    shader.collect(system, CollectPass::SystemToRaw);
    shader.setupFogGrid(0.5f, 0.8f);
    ASSERT_TRUE(shader.buildFog("fog", 0.05f, nullptr, true));
    shader.params.rendshadstep = 0.1f;

    // Along the middle row of cells.
    const CDRUtils::Vec3i size = shader.gridSize;
    // Cells along x lie next to each other in memory, so the row can be read as a plain array of
    // `size.x` values.
    const float* row = shader.channelSlots[ChannelSlot::Transparency].denseValues() + cellIndex(size, {0, 12, 12});
    // A cell of density d lets 0.5^d through, so the densities add up to the number of halvings
    // along the row.
    const float halvings = std::accumulate(row, row + size.x, 0.0f);
    // An almost empty row would make the comparison below meaningless.
    ASSERT_GT(halvings, 2.0f);

    TestIlluminator illuminator;
    VolumeSegment segment;
    segment.init(GridRay::make(KUtils::Transform::identity(), {0, 12, 12}, kAlongX, 0, float(size.x)), &shader, true);
    float transmittance = 1;
    for (bool first = true; !segment.isFinished() && shader.shade(segment, illuminator, 0, first); first = false)
        transmittance *= 1 - segment.opacity.g;
    // The logarithm turns the product of the steps back into a count of halvings: 1/8 of the light
    // left means 3.
    EXPECT_NEAR(-std::log2(transmittance), halvings, 0.03f * halvings);
}

TEST(ParticleRendData, HandsOutTheChannelsThatWereCollected)
{
    for (const ParticleMode mode : {Bubbles, Points}) {
        TestParticleShader shader(mode);
        shader.build({{{1, 2, 3}, {4, 5, 6}}, {0.5f, 2}});
        const ICindraFXParticleRendData& data = shader;
        ASSERT_EQ(data.getParticleCount(), 2);

        std::array<Vector, 2> positions{};
        std::array<float, 2> radii{};
        EXPECT_TRUE(data.hasChannel("positions") && data.getChannel("positions", positions.data()));
        EXPECT_TRUE(data.hasChannel("radii") && data.getChannel("radii", radii.data()));
        EXPECT_EQ(positions, (std::array{Vector(1, 2, 3), Vector(4, 5, 6)}));
        EXPECT_EQ(radii, (std::array{0.5f, 2.0f}));
        // With the first two false, the last call does run, and must turn down a channel that was
        // not collected.
        EXPECT_FALSE(data.hasChannel("velocities") || data.hasChannel("ages") || data.getChannel("ages", nullptr));
    }
}

TEST(ParticleLightCache, LightsEachParticleOnceAndAlikeOnAnyNumberOfThreads)
{
    constexpr int kCount = 1500; // More than one block of points.
    ArrayParticles row({}, std::vector(kCount, 0.25f));
    // Spheres of radius 0.25 stand one unit apart, so the ray at height i meets particle i alone.
    for (int i = 0; i < kCount; ++i)
        row.positions.emplace_back(10, i, 0);

    for (const ParticleMode mode : {Bubbles, Points}) {
        std::vector<std::vector<Color>> pictures;
        for (const int threadCount : {1, 8}) {
            TestParticleShader shader(mode);
            shader.flags.set(VolumeFlag::LightCache);
            shader.settings.bounces = 0;
            shader.build(row);

            std::atomic<int> lightingCalls = 0;
            const auto render = [&](std::vector<Color>& colors) {
                TestIlluminator illuminator;
                illuminator.camera.pixelSize = 0.1f;
                // Green tells which particle was lit, and blue carries the illuminator's sample
                // offset, so a color that depended on the ray or thread that came first would show
                // up in the comparison.
                illuminator.light = [&](const Vector& at) { return Color(1, at.y, float(illuminator.sampleOffset)); };
                // Goes over the row twice, so that the second round finds each particle already
                // lit.
                for (int ray = 0; ray < 2 * kCount; ++ray)
                    march(shader, illuminator, {0, float(ray % kCount), 0}, kAlongX, true, 0,
                          [&](auto& segment) { colors.push_back(segment.color); });
                lightingCalls += illuminator.lightingCalls;
            };
            // Sized before the threads start, as each of them keeps a reference to its own
            // element.
            std::vector<std::vector<Color>> colors(threadCount);
            std::vector<std::jthread> threads;
            for (std::vector<Color>& own : colors)
                threads.emplace_back(render, std::ref(own));
            // Destroying a `jthread` joins it, so the colors and the call count are complete from
            // here on.
            threads.clear();

            // Only a single thread must make exactly one call for each particle. The count for
            // eight threads is left open.
            EXPECT_TRUE(threadCount > 1 || lightingCalls == kCount) << lightingCalls;
            pictures.insert(pictures.end(), colors.begin(), colors.end());
        }
        EXPECT_GT(pictures[0].back().g, 0.0f);
        // One picture from the single thread and eight from the others, with the first counted as
        // equal to itself.
        EXPECT_EQ(std::ranges::count(pictures, pictures[0]), 9);
    }
}

TEST(ParticleLightCache, KeepsTheLightSamplesOfEachKindOfRayOnce)
{
    // Rays that fill the renderer's own caches see other light than the rays of the image.
    struct SampledIlluminator final : TestIlluminator {
        Color computeLighting(const Vector&, const Color& weight, LightSampleList* samples,
                              LightSelectResults*) override
        {
            // The two kinds of ray get different light, so the result tells which samples the
            // cache holds.
            const Color light(flags.has(ShadingFlag::PrepassRay) ? 3.0f : 1.0f);
            if (samples) {
                EXPECT_TRUE(samples->append(VolumeShader::LightSample{light, kAlongX}));
            }
            return light * weight;
        }
    };
    SphereLightCache cache;
    ASSERT_TRUE(cache.reset(1));
    SampledIlluminator illuminator;
    const VolumeShaderParams params;
    Color highlight;
    for (const bool prepass : {false, true, false, false}) {
        illuminator.flags.set(ShadingFlag::PrepassRay, prepass);
        // Made anew for each ray, so the last one holds only what that ray found.
        Highlight glint(kAlongX, 1.0f);
        cache.shadeSphereLightCache({0, {}, KUtils::kWhite, 1.0f, true, &glint}, illuminator, params);
        highlight = glint.color();
    }
    // The mean of 1 and 3. A second image sample would pull it down to 5/3.
    EXPECT_EQ(highlight, Color(2.0f)); // The last ray found one sample of each kind in the cache.
}

} // namespace
