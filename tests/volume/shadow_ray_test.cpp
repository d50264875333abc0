/*
 * Checks how much light a shadow ray lets through volumes, from plain absorption to the
 * approximate scattering modes and opacity given per channel by a texture. The expected values
 * come from closed formulas, mostly over 17 steps of length 2. Settings carry over from one
 * expectation to the next within a test, so the order of the lines matters.
 */
#include "tests/volume/rays.h"

namespace {

TEST(ShadowRay, AbsorbsWithItsOwnStepAndStrength)
{
    TestVolume volume(kBar, constant(0.05f));
    TestRay ray;
    EXPECT_THAT(ray.shadow({&volume, &volume}), IsNear(alphaOf(0.1f * kShadowLength).complement(), 5e-4f));
    EXPECT_EQ(ray.illuminator.lightingCalls, 0);
    EXPECT_TRUE(ray.illuminator.flags.isEmpty());

    const float stepOpacity = alphaOf(0.05f * 2.0f).r;
    volume.params.shad_strength = 0.5f;
    // The strength scales the opacity of each step, not that of the whole ray, so it belongs
    // inside the power.
    EXPECT_NEAR(ray.shadow({&volume}).r, std::pow(1.0f - 0.5f * stepOpacity, 17.0f), 5e-4f);

    ray.illuminator.flags = ShadingFlag::OwnVolume; // A volume shadows itself at full strength.
    EXPECT_NEAR(ray.shadow({&volume}).r, std::pow(1.0f - stepOpacity, 17.0f), 5e-4f);

    volume.renderFlags.set(RenderFlag::CastsNoShadows);
    EXPECT_EQ(ray.shadow({&volume}), kWhite);
}

TEST(ShadowRay, ApproximateScatteringFollowsTheSlabFormula)
{
    TestVolume volume(kBar, constant(0.1f));
    volume.params.simpleColor = {1.0f, 0.5f, 0.0f};
    volume.params.transfown = 2.0f;
    const float depth = 17 * alphaOf(0.1f * 2.0f).r;
    // Each channel is (1 - c) / (exp(d * (1 - c)) - c) for the colours 1, 0.5 and 0; red is the
    // limit as c nears 1.
    const auto slab = [](float d) { return Color(1 / (1 + d), 0.5f / (std::exp(d / 2) - 0.5f), std::exp(-d)); };

    TestRay ray;
    volume.params.noscatter = Scattering::ApproximateWithShadows;
    EXPECT_THAT(ray.shadow({&volume}), IsNear(slab(depth), 1e-3f));
    EXPECT_THAT(ray.shadow({&volume, &volume}), IsNear(slab(2 * depth), 1e-3f));

    volume.params.noscatter = Scattering::Approximate;
    EXPECT_THAT(ray.shadow({&volume}), IsNear(alphaOf(0.1f * kShadowLength).complement(), 1e-3f));
    ray.illuminator.flags = ShadingFlag::OwnVolume;
    // The expected gain is 1 plus the colour: 2, 1.5 and 1.
    EXPECT_THAT(ray.shadow({&volume}), IsNear(slab(depth) * Color(2.0f, 1.5f, 1.0f), 1e-3f));
    ray.ownShadow = true;
    EXPECT_THAT(ray.shadow({&volume}), IsNear(slab(depth / 4), 1e-3f));

    // The threshold ends the ray exactly when the clearest channel falls below it.
    volume.params.stoptransp = slab(depth / 4).r - 0.01f;
    EXPECT_GT(ray.shadow({&volume}).r, 0.5f);
    volume.params.stoptransp += 0.02f;
    EXPECT_EQ(ray.shadow({&volume}), kBlack);
}

TEST(ShadowRay, AChannelWithoutOpacityStaysClear)
{
    TestVolume volume(kBar);
    volume.params.noscatter = Scattering::ApproximateWithShadows;
    volume.flags.set(VolumeFlag::TransparencyFromTexture);
    volume.texture = [](auto...) { return Color(0.5f, 0.0f, 0.0f); };
    // An opacity of 0.5 over a step of 2 gives 1 - 0.5 * 0.5 = 0.75.
    EXPECT_THAT(TestRay().shadow({&volume}), IsNear(Color(1.0f / (1.0f + 17 * 0.75f), 1.0f, 1.0f), 1e-5f));
}

} // namespace
