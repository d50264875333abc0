/*
 * Checks how an axis view is fitted, zoomed and held in bounds, and which tick labels it gets. A
 * view is written as an origin and a span, both exponents of ten if the logarithmic flag follows.
 * A range is written as its low and high ends.
 */
#include "thinking_particles/curves/axis_ticks.h"
#include "thinking_particles/curves/diagram.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

namespace {

using namespace CDRUtils;

// Equal ends are spread apart, by 0.1 around 0 and by 0.2 around -100. The logarithmic range 1 to
// 5 is widened to a factor of 9 about its geometric mean 2.236, giving 0.745 to 6.708.
TEST(AxisView, FitsEveryRangeToAUsableView)
{
    const struct {
        bool logarithmic;
        AxisRange values;
        AxisRange shown;
    } cases[] = {
        {false, {2, 5}, {2, 5}},
        {false, {0, 0}, {-0.1f, 0.1f}},
        {false, {-100, -100}, {-100.2f, -99.8f}},
        {false, {NAN, 1}, {0, 1}},
        {true, {1, 5}, {std::sqrt(5.0f) / 3, std::sqrt(5.0f) * 3}},
        {true, {0, 5}, {1, 10}},
    };
    for (const auto& [logarithmic, values, shown] : cases) {
        AxisView view{.logarithmic = logarithmic};
        view.fit(values);
        EXPECT_NEAR(view.range().low, shown.low, 1e-4f) << values.low;
        EXPECT_NEAR(view.range().high, shown.high, 1e-4f) << values.low;
    }
}

TEST(AxisView, EndlessZoomingStaysUsable)
{
    for (const float factor : {0.5f, 2.0f}) {
        AxisView view;
        // Unlimited, 400 halvings or doublings would leave the range of a float, which ends near
        // 2^-149 and 2^128.
        for (int step = 0; step < 400; ++step)
            view.zoom(factor, 0.3f);
        EXPECT_TRUE(view.isUsable());
        tickAt(view, 7, 100);
    }
}

TEST(AxisView, AHeldYViewIsPushedBackOnce)
{
    // The view is kept within -0.1 to 1.1: with span 0.5 an origin of 1 goes back to 0.6, and a
    // span of 9 shrinks to 1.2.
    const std::pair<AxisView, AxisView> cases[] = {
        {{-1, 0.5f}, {-0.1f, 0.5f}}, {{1, 0.5f}, {0.6f, 0.5f}}, {{0, 9}, {-0.1f, 1.2f}}};
    for (const auto& [before, after] : cases) {
        Diagram diagram;
        diagram.setFlags(DiagramFlag::HoldYView);
        diagram.view(Axis::Y) = before;
        EXPECT_TRUE(diagram.holdYView());
        EXPECT_NEAR(diagram.view(Axis::Y).origin, after.origin, 1e-6f);
        EXPECT_NEAR(diagram.view(Axis::Y).span, after.span, 1e-6f);
        EXPECT_FALSE(diagram.holdYView()) << "or painting would never end";
    }
}

TEST(AxisTicks, TheWidelySpacedLinesHaveRoundLabels)
{
    const std::pair<AxisView, std::string> cases[] = {
        {{-0.12f, 0.25f}, "-0.1  -0.05  0  0.05  0.1  "},
        {{675, 450}, "0.7K  0.8K  0.9K  1.0K  1.1K  "},
        {{-1125, 450}, "-1100  -1000  -900  -800  -700  "},
        {{0.9e6f, 1.2e6f}, "1.0M  1.5M  2.0M  "},
        {{-0.5f, 3.2f, true}, "1  10  100  "},
    };
    for (const auto& [view, expected] : cases) {
        std::string labels;
        // In the first case a step of 0.05 takes 40 of the 200 pixels and passes the limit of 30,
        // while 0.01 would take 8.
        for (int pixel = 0; pixel < 200; ++pixel) {
            if (const auto tick = tickAt(view, pixel, 200); tick && tick->spacing > 30)
                labels += tick->label().data();
        }
        EXPECT_EQ(labels, expected);
    }
}

} // namespace
