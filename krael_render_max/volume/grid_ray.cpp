#include "volume/grid_ray.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

/// Between two powers of two the floats are evenly spaced, so that while a march stays between them, each
/// t + step rounds to the same increment. Takes as many of those steps as fit below `limit` and below the next power
/// of two. False where that cannot be said: before 0, at a tie (where the rounding alternates), or when not even one
/// step fits.
bool takeEvenSteps(float& t, float step, float limit)
{
    if (!(t >= std::numeric_limits<float>::min()) || !std::isfinite(t))
        return false;
    int exponent;
    (void)std::frexp(t, &exponent); // t lies in [2^(exponent - 1), 2^exponent).
    const double spacing = std::ldexp(1.0, exponent - 1 - std::numeric_limits<float>::digits + 1);
    constexpr int64_t kFloatsInBinade = int64_t(1) << (std::numeric_limits<float>::digits - 1);
    const int64_t units = int64_t(double(t) / spacing); // Exact: t is a multiple of the spacing.
    const int64_t binadeEnd = 2 * kFloatsInBinade;      // 2^exponent, in units of the spacing.

    const double stepUnits = double(step) / spacing; // Exact: scaling by a power of two.
    const double whole = std::floor(stepUnits);
    const double fraction = stepUnits - whole;
    if (fraction == 0.5 && whole >= 1.0)
        return false;
    if (whole >= double(binadeEnd))
        return false;
    // A step below half the spacing is lost in rounding, and advanceDistance then moves to the next float.
    const int64_t increment = std::max<int64_t>(int64_t(whole) + (fraction > 0.5), 1);

    // Step j (from 1) lands t + j increments, as long as its exact sum t + (j - 1) increments + step stays below
    // 2^exponent, where the spacing doubles. With the sum's whole part w that is w + 1 <= 2^exponent when there is
    // a fraction, and w < 2^exponent when there is none: in both, w <= 2^exponent - 1.
    const int64_t room = binadeEnd - 1 - units - int64_t(whole);
    if (room < 0)
        return false;
    const int64_t inBinade = room / increment + 1;
    const double limitUnits = std::min(double(limit) / spacing, double(binadeEnd));
    int64_t steps = std::min(inBinade, int64_t(std::floor((limitUnits - double(units)) / double(increment))));
    while (steps >= 1 && double(units + steps * increment) > limitUnits) // Should the division have rounded up.
        --steps;
    if (steps < 1)
        return false;
    t = float(double(units + steps * increment) * spacing);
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
