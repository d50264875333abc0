/*
 * Checks evaluation, segment search, insertion, moving and smoothness of a piecewise cubic curve.
 * Its points lie in threes, in-handle, knot and out-handle, so knots sit at indices 1, 4, 7 and so
 * on, and a segment is named by the index of its left knot. curveOf turns on the constraint that
 * keeps the points ordered in x, and some tests clear it again to see the difference.
 */
#include "thinking_particles/curves/bezier.h"

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace {

using CDRUtils::Bezier;
using CDRUtils::Vec2f;
using testing::FloatNear;
using testing::Pointwise;

Bezier curveOf(const std::vector<Vec2f>& points)
{
    Bezier curve;
    curve.constrained = true;
    for (const auto [x, y] : points)
        EXPECT_TRUE(curve.points.append({x, y}));
    return curve;
}

/// Knots at x = 4, 5 and 6 with y = 0, 1 and 0, and level handles.
Bezier bump()
{
    return curveOf({{3.75f, 0}, {4, 0}, {4.25f, 0}, {4.75f, 1}, {5, 1}, {5.25f, 1}, {5.75f, 0}, {6, 0}, {6.25f, 0}});
}

std::vector<float> xsOf(const Bezier& curve)
{
    std::vector<float> xs;
    for (const Bezier::Point& point : curve.points)
        xs.push_back(point.x);
    return xs;
}

TEST(Bezier, ReadsAsAFunctionOfX)
{
    // At t = 1/4 the Bernstein weights are 27, 27, 9 and 1 sixty-fourths.
    const Vec2f cases[] = {{4.2265625f, 0.15625f}, {4.5f, 0.5f}, {5, 1}, {5.7734375f, 0.15625f}, {-100, 0}, {6.1f, 0}};
    for (const auto [x, y] : cases)
        EXPECT_NEAR(bump().evaluate(x), y, 1e-5f) << x;

    // One knot at (1, 1) with a slope of -2 on its left, giving 1 + 2 * 2 = 5 at x = -1, and of
    // 0.5 on its right, giving 1 + 6 * 0.5 = 4 at x = 7.
    const Bezier corner = curveOf({{0, 3}, {1, 1}, {3, 2}});
    EXPECT_FLOAT_EQ(corner.evaluate(-1), 5) << "runs on through the in-handle";
    EXPECT_FLOAT_EQ(corner.evaluate(7), 4) << "runs on through the out-handle";
    EXPECT_EQ(corner.pointAtParameter(-2), (Vec2f{-1, 5}));
    EXPECT_EQ(bump().pointAtParameter(1.5f), (Vec2f{5.5f, 0.5f}));
}

TEST(Bezier, FindsEverySegmentOfALongCurve)
{
    std::vector<Vec2f> line;
    for (int index = 0; index < 33; ++index)
        line.push_back({float(index), 0});
    // The 33 points make 11 knots and 10 segments; 1.5 past a knot is halfway to the next.
    for (int knot = 1; knot < 31; knot += 3)
        EXPECT_EQ(curveOf(line).findSegment(float(knot) + 1.5f).segment, knot);
}

TEST(Bezier, InvalidCurvesAndNaNGiveZero)
{
    for (const int count : {0, 7}) {
        Bezier curve = curveOf(std::vector<Vec2f>(count, {1, 1}));
        EXPECT_EQ(curve.evaluate(1), 0);
        EXPECT_EQ(curve.insertPoint({1, 1}, false), -1);
    }
    EXPECT_EQ(bump().findSegment(NAN).segment, Bezier::kNoSegment);
}

TEST(Bezier, InsertsKnotsAndShortensTheHandlesInTheWay)
{
    Bezier curve = bump();
    // With true the given y of 9 is ignored and the knot lands on the curve, at 0.5. Its three
    // points go in front of those of the knot at 5, hence index 4.
    EXPECT_EQ(curve.insertPoint({4.5f, 9}, true), 4);
    EXPECT_NEAR(curve.points[4].y, 0.5f, 1e-5f);
    EXPECT_NEAR(curve.points[5].x, 4.5375f, 1e-5f); // A tenth of the tangent (0.375, 0.5).

    curve = bump();
    EXPECT_EQ(curve.insertPoint({3.9f, 0}, false), 1);
    EXPECT_EQ(curve.insertPoint({6.2f, 0}, false), 13);
    EXPECT_EQ(curve.insertPoint({5.1f, 0.3f}, false), 10);
    // A new end knot gets handles a quarter as long as the gap to its neighbour: 0.1 / 4 puts
    // those of 3.9 at 3.875 and 3.925. Old handles that would pass a new knot stop at it, as the
    // one at 5.25 does at 5.1.
    const std::vector<float> xs = xsOf(curve);
    EXPECT_THAT((std::vector{xs[0], xs[2], xs[3], xs[8], xs[14], xs[17]}),
                Pointwise(FloatNear(1e-5f), {3.875f, 3.925f, 3.9f, 5.1f, 6.2f, 6.25f}));

    curve.constrained = false;
    // Without the constraint nothing is inserted, and the six knots keep their 18 points.
    EXPECT_EQ(curve.insertPoint({5.5f, 0}, false), 0);
    EXPECT_EQ(curve.points.count(), 18);
}

TEST(Bezier, MovesKeepTheXOrder)
{
    const struct {
        int index;
        float x;
        std::vector<float> middleKnot;
    } cases[] = {
        {4, 9, {5.5f, 5.75f, 6}}, // The knot stops at the next in-handle.
        {4, 0, {4, 4.25f, 4.5f}}, // And at the previous out-handle.
        {3, 0, {4, 5, 6}},        // A handle stops at the neighbouring knot, and is mirrored.
        {3, 9, {5, 5, 5}},        // And at its own.
        {5, 5.5f, {4.5f, 5, 5.5f}},
    };
    for (const auto& [index, x, middleKnot] : cases) {
        Bezier curve = bump();
        curve.movePoint(index, {x, 1});
        const std::vector<float> xs = xsOf(curve);
        EXPECT_EQ(std::vector(xs.begin() + 3, xs.begin() + 6), middleKnot) << index << " to " << x;
    }

    Bezier free = bump();
    free.constrained = false;
    // The knot now passes its neighbour at 6, and its out-handle keeps the distance of 0.25.
    free.movePoint(4, {9, 1});
    EXPECT_EQ(free.points[5].x, 9.25f);
}

TEST(Bezier, OnlyKnotsWithOppositeHandlesAreSmoothAndMirror)
{
    Bezier curve = bump();
    curve.points[3].y = 0.9f;
    // Needed after a direct write to a point, which leaves the flags as they were.
    curve.updateSmoothFlags();
    EXPECT_TRUE(curve.points[1].isSmooth());
    EXPECT_FALSE(curve.points[4].isSmooth());

    // A mirrored out-handle would go to (5.5, 1.8).
    curve.movePoint(3, {4.5f, 0.2f});
    EXPECT_EQ(curve.points[5].position(), (Vec2f{5.25f, 1}));
}

} // namespace
