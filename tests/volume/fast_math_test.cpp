#include "tests/volume/rays.h"
#include "volume/fast_math.h"

namespace {

TEST(FastMath, ExponentialIsCloseAndNeverLeavesTheFloats)
{
    for (float x = -80.0f; x <= 12.0f; x += 0.0137f)
        ASSERT_NEAR(expApprox(x) / std::exp(x), 1.0f, 1e-4f) << x;
    for (float x : {-88.0f, -1e30f, -kInfinity, kNaN})
        EXPECT_NEAR(expApprox(x) / 0x1p-126f, 1.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(expApprox(kInfinity)));
}

TEST(FastMath, LogarithmIsExactToRoundingAndZeroWhereUndefined)
{
    for (float x = 1e-37f; x < 1e37f; x *= 1.07f)
        ASSERT_FLOAT_EQ(logApprox4({1.0f, x, 1.0f, 1.0f})[1], std::log(x)) << x;
    EXPECT_THAT(logApprox4({1.0f, 0.0f, -1.0f, kNaN}), testing::Each(0.0f));
}

TEST(FastMath, PositivePartZeroesNegativeAndUndefinedChannelsAndKeepsTheRest)
{
    // A NaN from a damaged cache must not reach the image, where filters would spread it.
    const Color positive = positivePart({-2.0f, kNaN, 3.5f});
    EXPECT_EQ(positive, Color(0.0f, 0.0f, 3.5f));
    EXPECT_EQ(positivePart({-kInfinity, kInfinity, 1e-40f}), Color(0.0f, kInfinity, 1e-40f));
    EXPECT_FALSE(std::signbit(positivePart(Color(-0.0f)).r));
}

TEST(FastMath, RandomSequencesAreTheOnesThatImagesWereRenderedWith)
{
    TestIlluminator illuminator;
    EXPECT_NEAR(illuminator.nextRandom(), 0.798527f, 1e-6f);
    EXPECT_EQ(illuminator.seed, 3429651764u);
    EXPECT_EQ(lightCacheCellSeed(0), 642698348u);
    EXPECT_EQ(lightCacheCellSeed(123456), 1052395227u);
}

TEST(FastMath, GammaCorrectsEachChannelByItsOwnOpacityAndLeavesAClearOneAlone)
{
    // A channel without opacity has no colour per unit of opacity to correct, so it stays as it is.
    const Color corrected = applyColorExponent({0.25f, 0.0f, 0.3f}, {0.5f, 0.8f, 0.0f}, 0.5f);
    EXPECT_THAT(corrected, IsNear(Color(0.5f * std::sqrt(0.5f), 0.0f, 0.3f), 1e-5f));
}

} // namespace
