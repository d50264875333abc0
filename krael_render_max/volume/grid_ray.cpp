#include "volume/grid_ray.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

/// Between two powers of two the floats are evenly spaced, so that while a march stays between them, each
/// t + step rounds to the same increment. Takes as many of those steps as fit below `limit` and below the next power
/// of two. False where that cannot be said: before 0, at a tie (where the rounding alternates), or when not even one
/// step fits.
bool takeEvenSteps(float& t, float step, float limit)
{
    constexpr int kFractionBits = std::numeric_limits<float>::digits - 1;
    constexpr int kExponentBias = std::numeric_limits<float>::max_exponent - 1;
    constexpr int kDoubleBias = std::numeric_limits<double>::max_exponent - 1;
    constexpr uint32_t kFraction = (uint32_t(1) << kFractionBits) - 1;
    constexpr int64_t kBinadeEnd = int64_t(2) << kFractionBits; // The next power of two, in units of the spacing.
    const auto powerOfTwo = [](int exponent) {
        return std::bit_cast<double>(uint64_t(exponent + kDoubleBias) << (std::numeric_limits<double>::digits - 1));
    };

    const uint32_t bits = std::bit_cast<uint32_t>(t);
    const int exponent = int(bits >> kFractionBits); // The sign bit makes it too large for a negative t.
    if (exponent == 0 || exponent >= 2 * kExponentBias + 1)
        return false;
    const int64_t units = (bits & kFraction) | (kFraction + 1); // t, in units of the spacing of the floats around it.
    const int spacingExponent = exponent - kExponentBias - kFractionBits;
    const double perSpacing = powerOfTwo(-spacingExponent);

    const double stepUnits = double(step) * perSpacing; // Exact: scaling by a power of two.
    if (!(stepUnits < double(kBinadeEnd)))
        return false;
    const int64_t whole = int64_t(stepUnits);
    const double fraction = stepUnits - double(whole);
    if (fraction == 0.5 && whole >= 1)
        return false;
    // A step below half the spacing is lost in rounding, and advanceDistance then moves to the next float.
    const int64_t increment = std::max<int64_t>(whole + (fraction > 0.5), 1);

    // Step j (from 1) lands t + j increments, as long as its exact sum t + (j - 1) increments + step stays below
    // the next power of two, where the spacing doubles. With the sum's whole part w that is w + 1 <= 2^24 when there
    // is a fraction, and w < 2^24 when there is none: in both, w <= 2^24 - 1.
    const int64_t room = kBinadeEnd - 1 - units - whole;
    if (room < 0)
        return false;
    const double limitUnits = std::min(double(limit) * perSpacing, double(kBinadeEnd));
    int64_t steps = std::min(room / increment + 1, int64_t((limitUnits - double(units)) / double(increment)));
    while (steps >= 1 && double(units + steps * increment) > limitUnits) // Should the division have rounded up.
        --steps;
    if (steps < 1)
        return false;
    t = float(double(units + steps * increment) * powerOfTwo(spacingExponent));
    return true;
}

} // namespace

float lastDistanceUpTo(float t, float step, float limit)
{
    if (!(limit >= t))
        return t;
    for (;;) {
        if (takeEvenSteps(t, step, limit))
            continue;
        const float next = advanceDistance(t, step);
        if (!(next <= limit))
            return t;
        t = next;
    }
}
