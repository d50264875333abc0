#pragma once

// The camera rays along which the sampling benchmarks read their grids, and the comparison of two ways to a sum.

#include "bench/harness.h"
#include "kutils/vector.h"

#include <cmath>
#include <stdexcept>

namespace Bench {

constexpr int kRayPixels = 128; // Along each side of the image.
constexpr int kRaySteps = 250;  // Of one cell each.
constexpr double kRaySamples = double(kRayPixels) * kRayPixels * kRaySteps;

/// Calls `trace(origin, step)` for each pixel. The rays fan out a little, and stay clear of the walls of a grid of
/// 256 cells or more.
template <typename Trace>
void forEachRay(Trace&& trace)
{
    for (int row = 0; row < kRayPixels; ++row) {
        for (int column = 0; column < kRayPixels; ++column) {
            const float u = float(column) / kRayPixels - 0.5f, v = float(row) / kRayPixels - 0.5f;
            trace(KUtils::Vector(128.0f + 64.0f * u, 2.3f, 128.0f + 64.0f * v),
                  KUtils::Vector(0.2f * u, 1.0f, 0.2f * v));
        }
    }
}

/// Sums `sample(point)` over the steps of a ray.
template <typename Sample>
auto summedAlongRay(Sample sample)
{
    return [sample] [[gnu::flatten]] (const KUtils::Vector& origin, const KUtils::Vector& step) {
        float sum = 0.0f;
        for (int i = 1; i <= kRaySteps; ++i)
            sum += sample(origin + step * float(i));
        return sum;
    };
}

/// Times two ways to the same sum over all rays, and makes sure that it is the same. Each sample counts once.
template <typename Ours, typename Reference>
Result compareAlongRays(Ours ours, Reference reference)
{
    double ourSum = 0.0, referenceSum = 0.0;
    const auto render = [](auto trace, double& sum) {
        sum = 0.0;
        forEachRay([&](const KUtils::Vector& origin, const KUtils::Vector& step) { sum += trace(origin, step); });
    };
    const auto [ourTime, referenceTime] =
        timeInTurn([&] { render(ours, ourSum); }, [&] { render(reference, referenceSum); });
    if (!(std::abs(ourSum / referenceSum - 1.0) < 1e-3))
        throw std::logic_error("the reference computes something else");
    return nanosecondsEach(ourTime, referenceTime, kRaySamples);
}

} // namespace Bench
