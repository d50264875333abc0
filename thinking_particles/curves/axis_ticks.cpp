/*
 * Finds the grid line, if any, that a pixel of a graph axis should draw, with its value and visual
 * weight. tickAt turns the pixel into the interval of axis positions between it and the pixel
 * before, and the linear or logarithmic rule looks for a round value passed in there. The spacing
 * found then sets how dark the line is.
 */
#include "thinking_particles/curves/axis_ticks.h"

#include "kutils/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace CDRUtils {
namespace {

constexpr int kZeroWeight = 10000;

/// How many steps lie between lines as round as the one passed on the way from one step index to another.
int weightBetween(std::int64_t previous, std::int64_t current)
{
    // Division truncates, so below zero the quotient changes one index later: -50 to -49 gives
    // weight 50, and the floor in linearTick leads back to -50.
    const auto passes = [&](int steps) { return previous / steps != current / steps; };
    int weight = (passes(5) ? 5 : 1) * (passes(10) ? 2 : 1);
    weight *= passes(50) ? 5 : 1;
    weight *= passes(100) ? 2 : 1;
    weight *= passes(500) ? 5 : 1;
    return weight;
}

std::optional<AxisTick> linearTick(double low, double high, double span, int length)
{
    // Gives 100 to 1000 steps per span: 1 for a span of 250. The small addend keeps a power of ten
    // whose logarithm rounds down from dropping a decade.
    const double step = std::pow(10.0, std::floor(std::log10(span) + 1e-4) - 2.0);
    const auto previous = KUtils::saturatingCast<std::int64_t>(std::floor(low / step + 0.5));
    const auto current = KUtils::saturatingCast<std::int64_t>(std::floor(high / step + 0.5));
    const bool passesZero = low < 0.0 && high >= 0.0;
    if (previous == current && !passesZero)
        return std::nullopt;

    const int weight = passesZero ? kZeroWeight : weightBetween(previous, current);
    // With a length of 500 and a span of 250, passing from 49 to 50 gives weight 50, value 50 and
    // a spacing of 100 pixels.
    return AxisTick{std::floor(double(current) / weight) * weight * step, float(length * step / span * weight)};
}

/// A line for each decade, and fainter ones where the leading digit changes.
std::optional<AxisTick> logarithmicTick(double low, double high, double span, int length)
{
    const double pixelsPerDecade = length / span;
    const double decade = std::floor(high);
    if (std::floor(low) != decade)
        return AxisTick{std::pow(10.0, decade), float(pixelsPerDecade)};

    const double digit = std::floor(std::pow(10.0, high - decade));
    if (digit == std::floor(std::pow(10.0, low - decade)))
        return std::nullopt;
    // The spacing is the distance to the next digit, 0.3 decades after 1 but only 0.05 after 9.
    return AxisTick{digit * std::pow(10.0, decade), float(pixelsPerDecade * std::log10(1.0 + 1.0 / digit))};
}

} // namespace

int AxisTick::darkness() const
{
    return int(KUtils::clampSafe(0.5f * spacing, 0.0f, 127.0f));
}

std::array<char, 64> AxisTick::label() const
{
    std::array<char, 64> text{};
    // Negative values fail both tests and take the last form.
    if (value >= 500000.0)
        std::snprintf(text.data(), text.size(), "%.1fM  ", value * 1e-6);
    else if (value >= 500.0)
        std::snprintf(text.data(), text.size(), "%.1fK  ", value * 0.001);
    else
        std::snprintf(text.data(), text.size(), "%g  ", value);
    return text;
}

std::optional<AxisTick> tickAt(const AxisView& view, int pixel, int length)
{
    const auto positionAt = [&](int at) { return view.origin + double(view.span) * at / length; };
    // Sorted because the span may be negative. The braces matter: they choose the overload that
    // returns values, not references to temporaries.
    const auto [low, high] = std::minmax({positionAt(pixel - 1), positionAt(pixel)});
    return (view.logarithmic ? logarithmicTick : linearTick)(low, high, std::abs(view.span), length);
}

} // namespace CDRUtils
