/*
 * Marches rays through volumes of known density and compares what comes out with Beer-Lambert and
 * scattering integrals. Two helpers reduce a scene to one number: the share of a white background
 * that shows, for camera rays, and the light on a floor, for shadow rays. Tests that hold for
 * every way of marching take the mode as a parameter, and the rest fix one. Unless a test says
 * otherwise, the smoke is 16 cells deep and each cell passes 0.9 of the light, so `kSlab` is 0.9
 * to the power of 16, about 0.185.
 */
#include "tests/shaders/scene_volume.h"
#include "tests/support/heap.h"

using namespace TestSupport;
using KUtils::kWhite;
using KUtils::Vector;

namespace {

using March = EmptySceneTest;

class EveryMarch : public EmptySceneTest, public testing::WithParamInterface<Mode> {};
INSTANTIATE_TEST_SUITE_P(, EveryMarch, testing::Values(Mode::Atmospheric, Mode::Geometry, Mode::RayBending));

/// How much of a white background shows. Unlit smoke is black.
float transmittanceAlong(Krender::RenderJob job)
{
    job.background = kWhite;
    return renderPixel(job).color.g;
}

/// The light on a white floor under the default volume, seen from the side.
float lightOnFloor()
{
    // The floor stays in the scene and would hide the background from a ray going down, so tests
    // measure the transmittance along such rays first.
    addBox({{-50, -50, -11}, {50, 50, -10}}, {.diffuse = kWhite});
    // Starts below the volume and meets the floor at (8, 8, -10). The view ray never crosses the
    // smoke, so only the shadow ray is measured.
    Krender::RenderJob job = singleRay({8, -2, -5}, {0, 2, -1});
    job.lights = {sunlight({0, 0, -1})};
    return renderPixel(job).color.g;
}

TEST_P(EveryMarch, SlabFollowsBeerLambertForCameraAndShadowRays)
{
    SceneVolume::add(GetParam());
    EXPECT_NEAR(transmittanceAlong(downwardRay()), kSlab, 0.02f * kSlab);
    // From the middle to the side there are 8 cells, half the depth, which is the square root of
    // the full transmittance: 0.43.
    EXPECT_NEAR(transmittanceAlong(singleRay({8, 8, 8}, {1, 0, 0})), std::sqrt(kSlab), 0.02f) << "from inside";
    EXPECT_NEAR(lightOnFloor(), kSlab, 0.02f * kSlab);
}

TEST_P(EveryMarch, CarriesOnAcrossEmptyStretches)
{
    // Interpolated, the two layers hold four cells of smoke each.
    SceneVolume::add(GetParam(), 16, [](const Vector& p) { return (p.z > 1 && p.z < 6) || (p.z > 9 && p.z < 14); });
    EXPECT_NEAR(transmittanceAlong(downwardRay()), std::sqrt(kSlab), 0.005f);
    EXPECT_NEAR(lightOnFloor(), std::sqrt(kSlab), 0.005f);
}

TEST_P(EveryMarch, ShowsOnlyWhatTheCutterKeeps)
{
    // Ten cells of the sixteen, two of which are empty.
    const BoxMesh cutter({{{0, 0, 13}, {20, 17, 30}}, {{0, 0, 9}, {20, 17, 11}}, {{0, 0, 1}, {20, 17, 6}}});
    SceneVolume& volume = SceneVolume::add(GetParam(), 16, [](const Vector& p) { return p.z < 9 || p.z > 11; });
    // Short steps keep the error at each box face small compared with the tolerance.
    volume.params.rendstep = volume.params.rendshadstep = 0.02f;
    volume.gizmoTree = &cutter;
    EXPECT_NEAR(transmittanceAlong(downwardRay()), std::pow(0.9f, 8.0f), 0.005f);
    EXPECT_NEAR(lightOnFloor(), std::pow(0.9f, 8.0f), 0.005f);

    volume.flags.set(VolumeFlag::InvertGizmo);
    // The inverted cutter keeps z from 0 to 1, 6 to 9 and 11 to 13. The smoke fades over one cell
    // at each side of the gap, which counts as half: 1 + 2.5 + 1.5 = 5 cells.
    EXPECT_NEAR(lightOnFloor(), std::pow(0.9f, 5.0f), 0.005f);
}

TEST_P(EveryMarch, EndsAtASurfaceInsideTheVolume)
{
    SceneVolume::add(GetParam());
    addBox({{-50, -50, 0}, {50, 50, 12}}, {.diffuse = KUtils::kBlack, .reflection = kWhite});
    // The mirror's top is at z = 12, so the ray crosses 4 cells on the way down and the same 4 on
    // the way back.
    EXPECT_NEAR(transmittanceAlong(downwardRay()), std::pow(0.9f, 8.0f), 0.012f);
}

TEST_P(EveryMarch, SingleScatteringMatchesTheIntegral)
{
    SceneVolume& volume = SceneVolume::add(GetParam());
    for (const bool cached : {false, true}) {
        volume.flags.set(VolumeFlag::LightCache, cached);
        Krender::RenderJob job = downwardRay();
        job.lights = {sunlight({0, 0, -1})};
        // Lit from above, light and view ray cross the same smoke, which gives 0.121. Lit from
        // below, they share the whole depth between them, which gives 0.078.
        EXPECT_NEAR(renderPixel(job).color.g, 0.25f * (1.0f - kSlab * kSlab) / 2.0f, cached ? 0.005f : 0.003f)
            << cached;
        job.lights = {sunlight({0, 0, 1})};
        EXPECT_NEAR(renderPixel(job).color.g, -0.25f * kSlab * std::log(kSlab), 0.002f) << cached;
    }
}

TEST_P(EveryMarch, FullyVisibleFireAddsUpWithoutHiding)
{
    SceneVolume& volume = SceneVolume::add(GetParam(), 16, constant(0.0f));
    // The volume keeps only a pointer to the ramp, so the vector has to live until the render is
    // done.
    const std::vector<KUtils::Color> ramp(kRampSize, {0.5f, 0.25f, 0.0f});
    volume.emissionRamp = ramp.data();
    volume.flags.set(VolumeFlag::Emission);
    volume.params.fire_opacity_mode = FireOpacityMode::FullyVisible;

    Krender::RenderJob job = downwardRay();
    job.background = kWhite;
    // Sixteen cells of fire are added to the white background: 1 + 16 * 0.5 = 9, 1 + 16 * 0.25 = 5
    // and 1 + 0 = 1. Any hiding would lower the blue below 1.
    EXPECT_THAT(renderPixel(job).color, IsNear(KUtils::Color(9.0f, 5.0f, 1.0f), 0.08f));
}

TEST_F(March, GammaChangesTheSmokeButNotWhatLiesBehindIt)
{
    SceneVolume& volume = SceneVolume::add(Mode::Geometry);
    volume.params.gammaMultiplier = 0.5f;
    Krender::RenderJob job = downwardRay();
    job.lights = {{.color = {1, 0, 0}, .castsShadows = false}};
    job.background = {0.0f, 0.25f, 0.0f};
    // The gamma acts on the smoke's colour before the opacity: 0.25 to the power of 0.5 is 0.5,
    // times 1 - T. The background has only green and the light only red, so each channel shows one
    // of the two effects.
    const KUtils::Color expected(0.5f * (1.0f - kSlab), 0.25f * kSlab, 0.0f);
    for (const bool bends : {false, true}) {
        volume.flags.set(VolumeFlag::RayBending, bends);
        EXPECT_THAT(renderPixel(job).color, IsNear(expected, 0.002f)) << bends;
    }
}

TEST_F(March, CoincidentVolumesMultiply)
{
    SceneVolume::add(Mode::Geometry);
    SceneVolume::add(Mode::Geometry);
    EXPECT_NEAR(1.0f - renderPixel(downwardRay()).alpha, kSlab * kSlab, 0.04f * kSlab * kSlab);
}

TEST_F(March, FireIsNotLitWithTheAlbedoOfTheSmokeBeforeIt)
{
    // Smoke above, and below it black fire with an opacity of its own.
    SceneVolume& volume = SceneVolume::add(Mode::Geometry, 16, [](const Vector& p) { return p.z > 8; });
    volume.fill(ChannelSlot::Emission, [](const Vector& p) { return p.z < 11; });
    const std::vector<KUtils::Color> black(kRampSize, KUtils::kBlack);
    std::vector<float> opacity(kRampSize, -1.0f);
    // Entry 0 has no opacity, so cells without fire hide nothing.
    opacity[0] = 0.0f;
    volume.emissionRamp = black.data();
    volume.fireOpacityRamp = opacity.data();
    volume.flags.set(VolumeFlag::Emission);
    volume.params.fire_opacity_mode = FireOpacityMode::OwnOpacity;
    volume.params.channelUseMask = ChannelRequest::Emission;

    Krender::RenderJob job = downwardRay();
    job.lights = {{.castsShadows = false}};
    // Fire reaches up to z = 11, so 16 - 11 = 5 cells of smoke lie clear above it, giving 0.25 *
    // (1 - 0.59) = 0.102. The fire is black, and any light on it would show up as extra
    // brightness.
    EXPECT_NEAR(renderPixel(job).color.g, 0.25f * (1.0f - std::pow(0.9f, 5.0f)), 0.003f);
}

TEST_F(March, NodePropertiesHideTheVolumeFromOneKindOfRayEach)
{
    SceneVolume& volume = SceneVolume::add(Mode::Geometry);
    addBox({{100, -50, -50}, {101, 50, 50}}, {.diffuse = KUtils::kBlack, .reflection = kWhite});
    // Starts beside the volume and heads away from it. Only after the mirror at x = 100 does the
    // ray cross the smoke, as a reflection.
    const Krender::RenderJob mirrored = singleRay({50, 8, 8}, {1, 0, 0});

    volume.renderFlags = RenderFlag::HiddenFromCamera;
    EXPECT_EQ(transmittanceAlong(downwardRay()), 1.0f);
    EXPECT_LT(transmittanceAlong(mirrored), 0.2f);
    volume.renderFlags = {RenderFlag::HiddenFromReflections, RenderFlag::CastsNoShadows};
    EXPECT_LT(transmittanceAlong(downwardRay()), 0.2f);
    EXPECT_EQ(transmittanceAlong(mirrored), 1.0f);
    EXPECT_EQ(lightOnFloor(), 1.0f);
}

TEST_F(March, HeatHazeBendsRaysByTheGradient)
{
    SceneVolume& volume = SceneVolume::add(Mode::RayBending, 16, constant(0.0f));
    volume.fill(ChannelSlot::Surface, [](const Vector& p) { return p.x; });
    volume.params.hhfactor = 0.01f;
    Vector leaving{};
    // Records the direction in which the ray goes on once the volume has been dealt with.
    Effect::add([&](KUtils::KraelContext& context, auto&&...) { leaving = context.ray.direction; });

    render(downwardRay());
    // The field rises by 1 per cell in x. Over 16 cells with a factor of 0.01 the ray turns by
    // 0.16 radians towards larger values.
    EXPECT_THAT(leaving, IsNear(Vector(std::sin(0.16f), 0.0f, -std::cos(0.16f)), 0.003f));
}

TEST_F(March, ASampleThatWasNotShadedIsOfferedAgainButNeverBehindANearerHit)
{
    SceneVolume& volume = SceneVolume::add(Mode::Geometry);
    Krender::RenderJob job = downwardRay();
    job.threads = 2;
    volume.withContext(job, [&](KUtils::KraelContext& context) {
        // `closest` stands for a hit found earlier on the ray. The result is the distance of the
        // sample offered, or -1 if there is none.
        const auto hitDistance = [&](float start, float closest) {
            KUtils::Ray ray{context.ray, closest};
            ray.start = start;
            ray.context = &context;
            return volume.intersect(ray) == KUtils::kVolumeHit ? ray.closest : -1.0f;
        };
        const float first = hitDistance(0.0f, 1e18f);
        EXPECT_NEAR(first, 24.1f, 1e-4f);
        EXPECT_EQ(hitDistance(10.0f, 20.0f), -1.0f);
        // The earlier call offered this sample, but nobody moved past it, so a later start that is
        // still before it must get the same one.
        EXPECT_EQ(hitDistance(20.0f, 1e18f), first);
        // Starting at the sample itself means that it has been dealt with, and the next one a step
        // of 0.1 further on is due.
        EXPECT_NEAR(hitDistance(first, 1e18f), 24.2f, 1e-4f);

        context.rayId += 1000;
        EXPECT_NEAR(hitDistance(30.0f, 1e18f), 30.1f, 1e-4f) << "another ray starts afresh";
        // One past the last valid table index, which must give no sample instead of reaching
        // outside the tables.
        context.tableIndex = KUtils::kRayTableCount;
        EXPECT_EQ(hitDistance(0.0f, 1e18f), -1.0f);
        context.tableIndex = 0;

        // Nor is there a list for a thread that the render did not announce.
        const KUtils::ThreadData* own = context.threadData;
        // The job announced two threads, so only the indices 0 and 1 are valid.
        for (const int32_t stranger : {-1, 2, 1 << 24}) {
            const KUtils::ThreadData data{.threadIndex = stranger};
            context.threadData = &data;
            EXPECT_EQ(hitDistance(0.0f, 1e18f), -1.0f) << stranger;
        }
        // `data` is gone after each round of the loop, so the context must get its own pointer
        // back before it is used again.
        context.threadData = own;
    });
}

TEST_F(March, ShortageOfMemoryCostsSamplesButNothingElse)
{
    SceneVolume::add(Mode::Geometry, 4).flags.set(VolumeFlag::LightCache);
    Krender::RenderJob job = singleRay({2, 2, 10}, {0, 0, -1});
    job.lights = {sunlight({1, 0, -1})};
    job.elements = {{KUtils::RenderElementType::LightSelect, "key"}};
    const float expected = renderPixel(job).color.g;

    // Makes the first allocation of a render fail, then the second, and so on, until a render ends
    // without reaching the failing one. A failure may change the colour, so only a finite value is
    // asked for in between.
    for (int failing = 1;; ++failing) {
        const FailAllocation failure(failing);
        EXPECT_TRUE(std::isfinite(renderPixel(job).color.g));
        if (!failure.happened())
            break;
    }
    // The failures must leave nothing behind: with memory available again, the same picture comes
    // out to the last bit.
    EXPECT_EQ(renderPixel(job).color.g, expected);
}

} // namespace
