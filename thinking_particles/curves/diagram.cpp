/*
 * Keeps a curve in two forms, values in axis units and a curve in view coordinates, and carries
 * every edit from one to the other. An edit changes one form first, and follow then brings the
 * other up to date after giving both the same size. Spline edits go into the values and the
 * splines are rebuilt from them, while a Bezier insertion goes into the curve and the values are
 * read back. Fitting or limiting the view moves neither form, so a follow has to come after it.
 */
#include "thinking_particles/curves/diagram.h"

#include "kutils/numeric.h"

#include <algorithm>
#include <cmath>

namespace CDRUtils {

void Diagram::setFlags(KUtils::Flags<DiagramFlag> flags)
{
    flags_ = flags;
    // The views do the conversion between values and positions, so after a change here toView and
    // toValue answer differently and one form must follow the other again.
    view(Axis::X).logarithmic = has(DiagramFlag::LogarithmicX);
    view(Axis::Y).logarithmic = has(DiagramFlag::LogarithmicY);
}

Vec2f Diagram::position(int index) const
{
    return isSpline() ? Vec2f{xSpline.value(index), ySpline.value(index)} : bezier.points[index].position();
}

void Diagram::setCount(int count)
{
    const Vec2f unset{};
    // When either form cannot be resized both are emptied, so their sizes still agree. Callers
    // loop up to count() and then simply do nothing.
    if (!values.setSize(count, &unset) || !resizeCurve(count)) {
        values.clear();
        resizeCurve(0);
    }
}

bool Diagram::resizeCurve(int count)
{
    if (!isSpline())
        return bezier.points.setSize(count);
    return (xSpline.count() == count && ySpline.count() == count) || (xSpline.setSize(count) && ySpline.setSize(count));
}

void Diagram::follow(Follow direction)
{
    if (direction == Follow::ValuesFollowCurve) {
        // The curve decides the size here. Its positions stay as they are, so the splines'
        // coefficients need no new computation.
        setCount(curveCount());
        for (int index = 0; index < count(); ++index)
            values[index] = toValue(position(index));
        return;
    }

    setCount(count());
    for (int index = 0; index < count(); ++index) {
        const auto [x, y] = toView(values[index]);
        (isSpline() ? xSpline.value(index) : bezier.points[index].x) = x;
        (isSpline() ? ySpline.value(index) : bezier.points[index].y) = y;
    }
    if (isSpline())
        prepareSplines();
}

void Diagram::prepareSplines()
{
    xSpline.flags.set(SplineFlag::Monotone);
    if (has(DiagramFlag::SaturateX))
        xSpline.flags.set(SplineFlag::SaturateInverse);
    ySpline.flags.set(SplineFlag::Monotone, has(DiagramFlag::MonotoneY));
    for (CdrSpline* spline : {&xSpline, &ySpline}) {
        spline->flags.set(SplineFlag::ClampParameter, has(DiagramFlag::MonotoneY));
        spline->computeCoefficients();
    }
}

void Diagram::clear()
{
    // Clearing first keeps old points, and whether they were smooth, from surviving the resize in
    // setCount.
    bezier.points.clear();
    setCount(isSpline() ? 2 : Bezier::kPointsPerKnot);
    for (int index = 0; index < count(); ++index)
        values[index] = {float(index + 1), 0.5f};
    fitView();
    follow(Follow::CurveFollowsValues);
}

int Diagram::insert(Vec2f position, bool onCurve)
{
    if (isSpline())
        return insertKey(position, onCurve);
    if (has(DiagramFlag::Unordered))
        return -1;

    const int knot = bezier.insertPoint(position, onCurve);
    follow(Follow::ValuesFollowCurve);
    return knot > 0 && knot < count() ? knot : -1;
}

int Diagram::insertKey(Vec2f position, bool onCurve)
{
    int index = count();
    if (!has(DiagramFlag::Unordered)) {
        const float parameter = xSpline.inverse(position.x);
        // The key goes behind the segment that holds x: a parameter of 1.4 lies between keys 1 and
        // 2, so the new key becomes index 2. The clamp keeps the index within 0 to count(), where
        // count() appends.
        index = int(KUtils::clampSafe(std::floor(parameter) + 1.0f, 0.0f, float(count())));
        if (onCurve)
            position.y = ySpline.evaluate(parameter);
    }
    (void)values.insert(index, toValue(position)); // A failure leaves no values, and the curve follows.
    follow(Follow::CurveFollowsValues);
    return index < count() ? index : -1;
}

void Diagram::remove(int index)
{
    if (isSpline()) {
        values.remove(index, 1);
    } else {
        // The Bezier points go too, so that the remaining knots keep their smoothness.
        const int first = Bezier::knotOf(index) - 1;
        values.remove(first, Bezier::kPointsPerKnot);
        bezier.points.remove(first, Bezier::kPointsPerKnot);
    }
    follow(Follow::CurveFollowsValues);
}

void Diagram::fitView()
{
    if (count() == 0)
        return;
    const auto [left, right] = std::ranges::minmax(values, {}, &Vec2f::x);
    const auto [bottom, top] = std::ranges::minmax(values, {}, &Vec2f::y);
    view(Axis::X).fit({left.x, right.x});
    view(Axis::Y).fit({bottom.y, top.y});
}

bool Diagram::holdYView()
{
    if (!has(DiagramFlag::HoldYView))
        return false;

    AxisView& y = view(Axis::Y);
    const AxisView before = y;
    if (y.logarithmic) {
        // A logarithmic origin is in powers of ten, so the top limit is log10(1.1), about 0.041.
        // The lower limit is negative and has no logarithm, so only the top is held.
        y.origin = std::min(y.origin, std::log10(kHeldYRange.high) - y.span);
    } else {
        // The span is cut before the origin is placed, because the origin's upper limit depends on
        // it. An origin of 0.5 with a span of 2 becomes a span of 1.2 and an origin of -0.1.
        y.span = std::min(y.span, kHeldYRange.high - kHeldYRange.low);
        y.origin = std::max(std::min(y.origin, kHeldYRange.high - y.span), kHeldYRange.low);
    }
    if (!y.isUsable())
        y = {.logarithmic = y.logarithmic};
    return y != before;
}

} // namespace CDRUtils
