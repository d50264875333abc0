/*
 * Evaluation and inversion of CdrSpline are checked on short lists of values, where value i sits
 * at x = i. splineOf() builds each spline: flags and values first, then the coefficients that
 * evaluate() and inverse() rely on.
 */
#include "thinking_particles/curves/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using CDRUtils::CdrSpline;
using CDRUtils::SplineFlag;

CdrSpline splineOf(const std::vector<float>& values, KUtils::Flags<SplineFlag> flags = {})
{
    CdrSpline spline;
    spline.flags = flags;
    spline.setSize(int(values.size()));
    for (int index = 0; index < spline.count(); ++index)
        spline.value(index) = values[index];
    spline.computeCoefficients();
    return spline;
}

TEST(Spline, InterpolatesAndContinuesAsItsFlagsSay)
{
    const std::vector<float> squares = {0, 1, 4, 9, 16, 25};
    // Without flags the curve goes on in a straight line with its end slope: 25 + 3 * 9 = 52 at x
    // = 8. Closed, six values have a period of 6, so 8 reads value 2 and -1 reads value 5.
    const struct {
        KUtils::Flags<SplineFlag> flags;
        float x;
        float y;
    } cases[] = {
        {{}, 2.5f, 6.25f}, // Central differences reproduce a parabola.
        {{}, -2, -2},
        {{}, 8, 52},
        {SplineFlag::ClampParameter, -2, 0},
        {SplineFlag::ClampParameter, 8, 25},
        {SplineFlag::Closed, 8, 4},
        {SplineFlag::Closed, -1, 25},
    };
    for (const auto& [flags, x, y] : cases)
        EXPECT_FLOAT_EQ(splineOf(squares, flags).evaluate(x), y) << x;

    EXPECT_EQ(splineOf({}).evaluate(1), 0);
    EXPECT_EQ(splineOf({7}).evaluate(-3), 7);
    EXPECT_TRUE(std::isnan(splineOf(squares, SplineFlag::Closed).evaluate(INFINITY)));
}

TEST(Spline, MonotoneTangentsNeverOvershoot)
{
    const std::vector<float> values = {0, 0.01f, 5, 5, 5.1f, -3, -3.2f};
    const CdrSpline spline = splineOf(values, SplineFlag::Monotone);
    // The step is 1/32, which a float holds exactly, so each knot is hit. Staying below 6 keeps
    // int(x) + 1 within the seven values.
    for (float x = 0; x < 6; x += 0.03125f) {
        const auto [low, high] = std::minmax(values[int(x)], values[int(x) + 1]);
        EXPECT_GE(spline.evaluate(x), low - 1e-5f) << x;
        EXPECT_LE(spline.evaluate(x), high + 1e-5f) << x;
    }
}

TEST(Spline, InverseUndoesEvaluate)
{
    for (const float sign : {1.0f, -1.0f}) {
        CdrSpline spline = splineOf({0, sign, 4 * sign, 5 * sign}, SplineFlag::Monotone);
        // -1 and 3.5 lie beyond the knots 0 to 3, where the straight continuation has to be
        // inverted.
        for (const float x : {-1.0f, 0.3f, 1.5f, 2.9f, 3.5f})
            EXPECT_NEAR(spline.inverse(spline.evaluate(x)), x, 1e-3f);

        // The flag needs no new coefficients. Values out of range now give a place 0.001 beyond
        // the nearer end, whether the curve rises or falls.
        spline.flags.set(SplineFlag::SaturateInverse);
        EXPECT_FLOAT_EQ(spline.inverse(-sign), -0.001f);
        EXPECT_FLOAT_EQ(spline.inverse(9 * sign), 3.001f);
    }
    EXPECT_EQ(splineOf({7}).inverse(7), 0);
    EXPECT_EQ(splineOf({7}).inverse(8), 0.001f);
}

} // namespace
