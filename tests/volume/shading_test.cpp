// Single samples, single steps, and the render elements.

#include "tests/volume/rays.h"

namespace {

// In an unscaled grid a ray from x = 0 along x has ray.t equal to the x in cells, which the tests
// below rely on.
VolumeSegment colorSegment(VolumeShader& volume)
{
    VolumeSegment segment;
    segment.init(GridRay::make(Transform::identity(), {0, 2, 2}, {1, 0, 0}, 0.0f, 33.0f), &volume, true);
    segment.flags.set(SegmentFlag::Color);
    return segment;
}

float smokeBeyond10(const Vector& p)
{
    return p.x > 10.0f ? 0.5f : 0.0f;
}

TEST(Appearance, RampsAreIndexedByTheNearestEntry)
{
    std::vector<Color> ramp;
    for (int i = 0; i < kRampSize; ++i)
        ramp.emplace_back(float(i));
    TestVolume volume(kBar);
    volume.diffuseRamp = ramp.data();

    // The entry is the value times 7999, rounded: 0.00006 gives 0.48 and entry 0, 0.00007 gives
    // 0.56 and entry 1. Values below the range and NaN take entry 0.
    const std::pair<float, float> cases[] = {{0.00006f, 0}, {0.00007f, 1}, {0.5f, 4000}, {1, 7999}, {-3, 0}, {kNaN, 0}};
    for (const auto& [value, entry] : cases)
        EXPECT_EQ(volume.getDiffuseColor({{0.0f, value}, {}, {}}).r, entry) << value;

    std::vector<float> opacities(kRampSize, 0.0f);
    // The opacity ramp holds the logarithm of the transmittance per unit of length. Over a length
    // of 2 that is 0.5 * 0.5 = 0.25, so the opacity is 0.75. A value of 0.6 finds a zero entry and
    // stays clear at any length.
    opacities[4000] = std::log(0.5f);
    volume.opacityRamp = opacities.data();
    EXPECT_NEAR(volume.getSmokeOpacity({{0, 0, 0.5f}, {}, {}}, 2.0f).g, 0.75f, 1e-4f);
    EXPECT_EQ(volume.getSmokeOpacity({{0, 0, 0.6f}, {}, {}}, 1000.0f), kBlack);
}

TEST(Appearance, TexturesReplaceOrModulateTheirOwnQuantity)
{
    TestVolume volume(kBar);
    volume.ignite(Color(4.0f), FireOpacityMode::OwnOpacity, std::log(0.5f));
    volume.params.simpleColor = Color(0.5f);
    volume.params.emult = 10.0f;
    volume.params.etmult = 2.0f;
    volume.texture = [](TextureSlot slot, auto...) {
        return Color(slot == TextureSlot::FireOpacity ? 0.6f : 0.1f * float(1 + int(slot)));
    };

    using enum VolumeFlag;
    // Emission is scaled by the fire's opacity: 4 * 0.5 = 2 in the first case. A texture that
    // replaces the colour is multiplied by emult, 0.1 * 10 * 0.5 = 0.5, and one that modulates it
    // is not, 4 * 0.1 * 0.5 = 0.2. The fire opacity texture of 0.6 is raised through etmult to 1 -
    // 0.4 * 0.4 = 0.84.
    const struct {
        VolumeFlags flags;
        float emission, fireOpacity, albedo, smokeOpacity;
    } cases[] = {
        {{}, 2.0f, 0.5f, 0.5f, 0.5f},
        {EmissionFromTexture, 0.5f, 0.5f, 0.5f, 0.5f},
        {EmissionModulated, 0.2f, 0.5f, 0.5f, 0.5f},
        {FireOpacityFromTexture, 4.0f * 0.84f, 0.84f, 0.5f, 0.5f},
        {FireOpacityModulated, 1.2f, 0.3f, 0.5f, 0.5f},
        {{DiffuseFromTexture, TransparencyFromTexture}, 2.0f, 0.5f, 0.2f, 0.3f},
        {{DiffuseModulated, TransparencyModulated}, 2.0f, 0.5f, 0.1f, 0.15f},
    };
    const ChannelSample sample{{0.0f, 0.0f, 1.0f, 0.0f, 0.7f, -0.8f, 0.9f}, {}, {}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.flags.bits());
        // Each case replaces the flags of the one before, so Emission has to be added again.
        volume.flags = expected.flags | Emission;
        Color fire;
        ASSERT_TRUE(volume.getFireOpacity(sample, 1.0f, fire));
        EXPECT_NEAR(fire.r, expected.fireOpacity, 1e-4f);
        EXPECT_NEAR(volume.getEmission(sample, 1.0f).r, expected.emission, 1e-3f);
        EXPECT_NEAR(volume.getDiffuseColor(sample).r, expected.albedo, 1e-4f);
        EXPECT_NEAR(volume.getSmokeOpacity(sample, 1.0f).r, expected.smokeOpacity, 1e-4f);
    }

    // Without ramps, the grid's own colour.
    volume.flags = Emission;
    volume.emissionRamp = nullptr;
    volume.fireOpacityRamp = nullptr;
    volume.params.diffuseFromColour = true;
    volume.params.channelUseMask = ChannelRequest::Color;
    // Emission cuts the negative green to 0, while the diffuse colour keeps it and turns only NaN
    // into 0.
    EXPECT_EQ(volume.getEmission(sample, 1.0f), Color(0.7f, 0.0f, 0.9f));
    EXPECT_EQ(volume.getDiffuseColor(sample), Color(0.7f, -0.8f, 0.9f));
    EXPECT_EQ(volume.getDiffuseColor({{0.0f, 0.0f, 1.0f, 0.0f, kNaN, 0.5f, kNaN}, {}, {}}), Color(0.0f, 0.5f, 0.0f));
}

TEST(Step, AsGeometryItSkipsToTheSmokeAndLeavesTheLightingForLater)
{
    TestVolume volume(kBar, smokeBeyond10);
    volume.flags = {VolumeFlag::GridSet, VolumeFlag::Diffuse, VolumeFlag::Jitter};
    TestIlluminator illuminator;
    illuminator.renderElementMask = RenderElement::Diffuse;
    VolumeSegment segment = colorSegment(volume);

    ASSERT_TRUE(volume.shade(segment, illuminator, 0.0f, true));
    // Smoke is first met in the fourteenth step of 0.8 cells, from 10.4 to 11.2, and the jitter
    // moves the sample back from that step's end.
    EXPECT_NEAR(segment.march.point.x, 0.8f * (14 - illuminator.jitter), 1e-4f);
    EXPECT_EQ(illuminator.lightingCalls, 0);
    // The element holds the bare opacity at this point, as no lighting has been worked out yet.
    EXPECT_EQ(illuminator.renderChannels[RenderElement::Diffuse], segment.opacity);

    while (!segment.isFinished())
        ASSERT_TRUE(volume.shade(segment, illuminator, 0.0f, false));
    // The march counts as finished a fiftieth of a step before the ray's end. One more call has to
    // return false and clear the opacity left by the last step.
    EXPECT_FLOAT_EQ(segment.ray.t, 33.0f - 0.02f * 0.8f);
    EXPECT_FALSE(volume.shade(segment, illuminator, 0.0f, false));
    EXPECT_EQ(segment.opacity, kBlack);

    // Heat haze has to see every step, even an empty one.
    volume.flags.set(VolumeFlag::RayBending);
    segment = colorSegment(volume);
    EXPECT_TRUE(volume.shade(segment, illuminator, 0.0f, true));
    EXPECT_EQ(std::pair(segment.ray.t, segment.opacity), std::pair(0.8f, kBlack));
}

TEST(Step, ASegmentStartedAgainInAnotherVolumeStepsAsThatVolumeSays)
{
    TestVolume fine(kBar, smokeBeyond10), coarse(kBar, smokeBeyond10);
    fine.params.rendstep = 1.0f;
    coarse.params.rendstep = 2.0f;
    TestIlluminator illuminator;
    VolumeSegment segment = colorSegment(fine);
    segment.ray.t = 12.0f;
    ASSERT_TRUE(fine.shade(segment, illuminator, 0.0f, true));
    ASSERT_TRUE(fine.shade(segment, illuminator, 0.0f, false));
    ASSERT_EQ(segment.ray.t, 14.0f);

    // Starting again keeps the ray's place at 14 but must take up the new volume's step; with the
    // old one the next stop would be 15.
    segment.init(segment.ray, &coarse, false);
    ASSERT_TRUE(coarse.shade(segment, illuminator, 0.0f, false));
    EXPECT_EQ(segment.ray.t, 16.0f);
}

TEST(Step, AsASurfaceItStopsWhereTheTransmittanceFallsToTheJitter)
{
    TestVolume volume(kBar, smokeBeyond10);
    volume.params.sampler = Sampler::Nearest;
    volume.params.rendstep = 1.0f;
    volume.params.simpleColor = {0.5f, 0.0f, 0.25f};
    TestIlluminator illuminator;
    illuminator.renderElementMask = RenderElement::RawLighting;
    illuminator.jitter = 0.2f; // Between 0.5^2 and 0.5^2.5: the fifth cell of smoke.

    VolumeSegment segment = colorSegment(volume);
    ASSERT_TRUE(volume.shadeIsosurface(segment, illuminator, 0.0f, true));
    EXPECT_EQ(segment.ray.t, 15.0f);
    EXPECT_EQ(segment.opacity, kWhite);
    EXPECT_EQ(segment.color, volume.params.simpleColor);
    // Raw lighting is the colour divided by the albedo. Where the albedo is 0, as in green, it has
    // to be 0 and not the result of a division by zero.
    EXPECT_EQ(illuminator.renderChannels[RenderElement::RawLighting], Color(1, 0, 1));

    // The transmittance stays above 0 in smoke of finite density, so a jitter of 0 finds no
    // surface on the rest of the ray.
    illuminator.jitter = 0.0f;
    EXPECT_FALSE(volume.shadeIsosurface(segment, illuminator, 0.0f, false));
}

TEST(RenderElements, AddUpToTheImageWhereFireFollowsSmoke)
{
    using enum RenderElement;
    for (bool cached : {false, true}) {
        TestVolume volume(kBar, constant(0.05f));
        volume.ignite({3.0f, 1.0f, 0.0f}, FireOpacityMode::OwnOpacity);
        std::vector<float> fireOpacity(kRampSize, -0.05f);
        // Entry 0 is clear, so cells without emission add no fire opacity. Fire therefore starts
        // only beyond x = 10.
        fireOpacity[0] = 0.0f;
        volume.fireOpacityRamp = fireOpacity.data();
        volume.fill(ChannelSlot::Emission, smokeBeyond10);
        volume.params.simpleColor = Color(0.5f);
        ASSERT_TRUE(!cached || volume.enableLightCache());

        TestRay ray;
        ray.illuminator.light = [](auto) { return Color(4.0f); };
        ray.illuminator.renderElementMask = {Lighting, RawLighting, Diffuse, SelfIllumination};
        const Shaded shaded = ray.shade({&volume});

        const RenderChannels& elements = ray.illuminator.renderChannels;
        // Only the twelve steps in front of the fire count as lit smoke, a length of 12 * 0.8 =
        // 9.6 cells.
        const Color smoke = alphaOf(0.05f * 12 * 0.8f);
        EXPECT_THAT(elements[Lighting] + elements[SelfIllumination], IsNear(shaded.color, 1e-5f));
        EXPECT_THAT(elements[Diffuse], IsNear(smoke * 0.5f, kMarchTolerance));
        // Raw lighting is 4 times the smoke's opacity and the diffuse element 0.5 times, hence the
        // factor of 8.
        EXPECT_THAT(elements[RawLighting], IsNear(elements[Diffuse] * 8.0f, 1e-5f));
    }
}

TEST(RenderElements, DescribeAnOpaqueWall)
{
    using enum RenderElement;
    TestVolume volume(kBar, [](const Vector& p) { return p.x > 10.0f ? 10.0f : 0.0f; });
    volume.params.stoptransp = 0.5f;
    volume.params.volzdepth = 1;
    volume.velocity = [](auto) { return Vector(5.0f, 1.0f, 3.0f); };
    TestRay ray;
    ray.illuminator.renderElementMask = {Normal, Velocity, NormalizedDepth};
    const RenderChannels& elements = ray.illuminator.renderChannels;
    // The first sample in the wall is at x = 10.4, where interpolation gives a density of 4. Over
    // one step of 0.8 that leaves a transmittance of about 0.11, below stoptransp, so the march
    // ends there, 20.4 from the start at x = -10.
    const float opacity = alphaOf(4.0f * 0.8f).r, distance = 20.4f;

    ray.shade({&volume});
    EXPECT_THAT(elements[Normal], IsNear(Vector(-opacity, 0, 0), 1e-3f));
    // Depth is not in the mask above and is filled all the same, with volzdepth set.
    EXPECT_NEAR(elements[Depth].r, opacity * distance, 1e-2f);
    EXPECT_EQ(elements[Velocity], kBlack); // A parallel camera gives no footprint.

    ray.illuminator.differentials.directionDx = {0.0f, 0.01f, 0.0f};
    ray.illuminator.differentials.directionDy = {0.0f, 0.0f, 0.01f};
    ray.shade({&volume});
    // At a distance of 20.4 a pixel covers 0.01 * 20.4 = 0.204, so a speed of 1 is about 4.9
    // pixels before the opacity is applied. The vertical component changes its sign.
    EXPECT_THAT(elements[Velocity], IsNear(Color(1.0f, -3.0f, 0.0f) * (opacity / (0.01f * distance)), 1e-2f));
}

TEST(RenderElements, StayFiniteBesideCellsOfInfiniteDensity)
{
    TestVolume volume(kBar, [](const Vector& p) { return p.z < 3.0f ? 0.1f : -kInfinity; });
    volume.params.sampler = Sampler::Nearest;
    // The off-diagonal entries mix the axes, so an infinite slope in z reaches the other
    // components, where infinity minus infinity or times zero would give NaN.
    const Transform skewed{{{{1.0f, 0.2f, 0.1f}, {0.1f, 1.0f, 0.2f}, {0.2f, 0.1f, 1.0f}}}, {}};
    volume.place(skewed);
    TestRay ray;
    // At z = 2.4 the samples read cell 2, which is finite, but the infinite cells begin just
    // beside it, within reach of the differences that make up the normal.
    ray.start = skewed * Vector(-1.0f, 1.3f, 2.4f);
    ray.end = skewed * Vector(40.0f, 1.3f, 2.4f);
    ray.illuminator.renderElementMask = RenderElement::Normal;

    ray.shade({&volume});
    EXPECT_TRUE(std::isfinite(ray.illuminator.renderChannels[RenderElement::Normal].sum()));
}

} // namespace
