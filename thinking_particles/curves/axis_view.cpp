/*
 * Maps values to view coordinates and back for one graph axis, and changes the visible range by
 * setting, fitting or zooming. On a logarithmic axis origin and span are exponents, so values pass
 * through log10 on the way in and a power of ten on the way out. setRange and zoom both rely on
 * isUsable to keep a degenerate view from being stored.
 */
#include "thinking_particles/curves/axis_view.h"

#include <algorithm>
#include <cmath>

namespace CDRUtils {
namespace {

/// What a logarithmic axis can hold. The lower limit gives zero and negative values a place on it.
constexpr float kSmallestLogValue = 1e-10f;
constexpr float kLargestLogValue = 1e10f;

} // namespace

float AxisView::toView(float value) const
{
    // A NaN also fails the comparison and lands at the smallest value.
    return ((logarithmic ? std::log10(value > 0.0f ? value : kSmallestLogValue) : value) - origin) / span;
}

float AxisView::toValue(float coordinate) const
{
    const float position = origin + coordinate * span;
    return logarithmic ? std::min(std::pow(10.0f, position), kLargestLogValue) : position;
}

AxisRange AxisView::range() const
{
    const float start = logarithmic ? std::pow(10.0f, origin) : origin;
    const float end = logarithmic ? std::pow(10.0f, origin + span) : origin + span;
    return {std::min(start, end), std::max(start, end)};
}

void AxisView::setRange(AxisRange range)
{
    origin = logarithmic ? std::log10(range.low) : range.low;
    span = (logarithmic ? std::log10(range.high) : range.high) - origin;
    // A logarithmic range that starts at 0 ends here, since its origin is minus infinity.
    if (!isUsable())
        *this = {.logarithmic = logarithmic};
}

void AxisView::fit(AxisRange range)
{
    constexpr float kLeastRelativeSpan = 1e-5f;
    constexpr float kRelativePadding = 0.001f;
    constexpr float kPadding = 0.1f;
    auto& [low, high] = range;
    // Less than a decade becomes a factor of 9 about the geometric mean: 2 to 8 turns into 1.33 to
    // 12.
    if (logarithmic && high / low < 10.0f) {
        const float middle = std::sqrt(high * low);
        // The equality lets 0 to 0 through, which becomes -0.1 to 0.1.
        range = {middle * 0.33333334f, middle * 3.0f};
    } else if (!logarithmic && high - low <= std::abs(high) * kLeastRelativeSpan) {
        high += std::abs(high) * kRelativePadding + kPadding;
        low -= std::abs(low) * kRelativePadding + kPadding;
    }
    setRange(range);
}

void AxisView::zoom(float factor, float pivot)
{
    const AxisView zoomed{origin + (1.0f - factor) * span * pivot, span * factor, logarithmic};
    if (zoomed.isUsable())
        *this = zoomed;
}

bool AxisView::isUsable() const
{
    // isnormal rejects zero, subnormal, infinite and NaN spans, but a negative span passes.
    return std::isnormal(span) && std::isfinite(origin + span);
}

} // namespace CDRUtils
