// The inner loop against bare loops over a plain array, along the same camera rays through a dense grid.

#include "bench/rays.h"
#include "volume/channel_samplers.h"
#include "volume/illuminator.h"
#include "volume/ramp.h"
#include "volume/shade_atmos_ray.h"

#include <cmath>
#include <stdexcept>
#include <vector>

using KUtils::Color;
using KUtils::Vector;

namespace {

using Bench::kRaySteps;

// Our samplers and our ray march are timed against plain loops that read the same array of floats,
// which shows what the general code costs. Each pair goes through compareAlongRays, which throws
// if the two sums over all rays differ by a thousandth or more. The bare functions must therefore
// follow the same interpolation and the same shading as ours, and a change to one side needs its
// match on the other.
constexpr int kCells = 256;
// The logarithm of the light that passes one cell at density 1: exp(-0.02) = 0.98. At the mean
// density of 0.55, about exp(-2.75) = 6 % is left after 250 cells, so even the last steps still
// add to the sum.
constexpr float kExtinction = -0.02f;

GridChannelProxy<float> makeSmoke()
{
    const CDRUtils::Vec3i size{kCells, kCells, kCells};
    GridChannelProxy<float> smoke;
    if (!smoke.allocate(size))
        throw std::bad_alloc();
    for (int64_t cell = 0; cell < cellCount(size); ++cell) {
        const Vector p = cellAt(size, cell).toVector();
        // The wave stays between 0.15 and 0.95, so no cell is empty and, in the march, no density
        // runs past the end of the ramp.
        smoke.denseValues()[cell] = 0.55f + 0.4f * std::sin(0.11f * p.x + 0.07f * p.y + 0.05f * p.z);
    }
    return smoke;
}

// Blends the eight cells around the point, x varying fastest in the array. Nothing is checked:
// each coordinate must be at least 0 and below kCells - 1, which the rays of forEachRay keep to.
// At x = 10.25, cell 10 weighs 0.75 and cell 11 weighs 0.25.
[[gnu::always_inline]] inline float bareTrilinear(const float* grid, const Vector& p)
{
    const int i = int(p.x), j = int(p.y), k = int(p.z);
    const float fx = p.x - float(i), fy = p.y - float(j), fz = p.z - float(k);
    const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    const auto plane = [&](const float* v) { return mix(mix(v[0], v[1], fx), mix(v[kCells], v[kCells + 1], fx), fy); };
    const float* const corner = grid + i + kCells * (j + kCells * k);
    return mix(plane(corner), plane(corner + kCells * kCells), fz);
}

// A quadratic B-spline over the 27 cells around the nearest one. It reads one cell to either side
// along each axis, again without a check, so points must keep clear of the walls.
[[gnu::always_inline]] inline float bareSpline(const float* grid, const Vector& p)
{
    struct Axis {
        explicit Axis(float x) : cell(int(x + 0.5f))
        {
            // t runs from 0 to 1 across the nearest cell. For x = 10.25 the cell is 10 and t is
            // 0.75, which gives the weights 0.03125 before, 0.6875 at the centre and 0.28125
            // after.
            const float t = x - float(cell) + 0.5f;
            after = 0.5f * t * t;
            before = after - t + 0.5f;
            // Taken as the remainder, so that the three weights add up to 1 and a constant grid
            // keeps its value.
            center = 1.0f - before - after;
        }
        float blend(float a, float b, float c) const { return a * before + b * center + c * after; }

        int cell;
        float before, center, after;
    };
    const Axis x(p.x), y(p.y), z(p.z);
    const auto row = [&](const float* v) { return x.blend(v[-1], v[0], v[1]); };
    const auto plane = [&](const float* v) { return y.blend(row(v - kCells), row(v), row(v + kCells)); };
    const float* const v = grid + x.cell + kCells * (y.cell + kCells * z.cell);
    return z.blend(plane(v - kCells * kCells), plane(v), plane(v + kCells * kCells));
}

// The bare function is a template argument, known at compile time, so that it can be inlined into
// the loop instead of being called through a pointer.
template <Sampler kSampler, float (*kBare)(const float*, const Vector&)>
Bench::Result sampleOneChannel()
{
    const GridChannelProxy<float> smoke = makeSmoke();
    const auto ours = [&](const Vector& p) {
        float value;
        channelSampler(kSampler)(&smoke, p, &value, 1, 1, 0, -1);
        return value;
    };
    const auto bare = [grid = smoke.denseValues()](const Vector& p) { return kBare(grid, p); };
    return Bench::compareAlongRays(Bench::summedAlongRay(ours), Bench::summedAlongRay(bare));
}

// Adds no light, which leaves emission as the only source of colour, as in the bare loop.
class NoLights final : public VolumeShader::Illuminator {
    Color computeLighting(const Vector&, const Color&, LightSampleList*, LightSelectResults*) override { return {}; }
};

/// One channel gives the opacity and, through a ramp, the emission.
Bench::Result march()
{
    const GridChannelProxy<float> smoke = makeSmoke();
    std::vector<Color> ramp;
    for (int i = 0; i < kRampSize; ++i)
        ramp.push_back(Color(4.0f, 2.0f, 0.5f) * (float(i) / kRampSize));

    VolumeShader volume;
    volume.flags = {VolumeFlag::Atmospheric, VolumeFlag::Emission, VolumeFlag::MediumAttenuation};
    volume.setGridSize(smoke.storage->resolution);
    volume.setChannelSource(nullptr, ChannelSlot::Emission, smoke);
    volume.setChannelSource(nullptr, ChannelSlot::Transparency, smoke);
    volume.emissionRamp = ramp.data();
    volume.params.sampler = Sampler::Trilinear;
    volume.params.rendstep = 1.0f;
    // The bare loop takes all its steps however little light is left, so ours gets thresholds of
    // zero.
    volume.params.stoptransp = volume.params.skiptransp = 0.0f;
    volume.params.channelUseMask = ChannelRequest::Emission;
    volume.params.smoketransp = kExtinction;

    NoLights illuminator;
    VolumeShader* const volumes[] = {&volume};
    const auto ours = [&](const Vector& origin, const Vector& step) {
        Color color{}, alpha;
        // Ends at 249.99 steps, just short of the bare loop's last sample at 250.
        const Vector end = origin + step * (kRaySteps - 0.01f);
        shadeAtmosRay(nullptr, origin, end, &color, alpha, illuminator, 0.0f, volumes, 1);
        return color.sum();
    };
    const auto bare = [grid = smoke.denseValues(), ramp = ramp.data()](const Vector& origin, const Vector& step) {
        // Rays fan out, so a step is a little longer than a cell towards the corners of the image:
        // up to sqrt(1 + 0.1^2 + 0.1^2) = 1.01. The extinction grows with it.
        const float extinction = kExtinction * step.length();
        Color color{};
        float transmittance = 1.0f;
        for (int i = 1; i <= kRaySteps; ++i) {
            const float value = bareTrilinear(grid, origin + step * float(i));
            const float passed = std::exp(value * extinction);
            // The step emits in proportion to what it absorbs, dimmed only by the steps before it,
            // hence the transmittance is updated afterwards. At density 0.5 a step of one cell
            // absorbs 1 - exp(-0.01), about 1 %, of the ramp's middle colour.
            color += ramp[int(value * kRampSize + 0.5f)] * ((1.0f - passed) * transmittance);
            transmittance *= passed;
        }
        return color.sum();
    };
    return Bench::compareAlongRays(ours, bare);
}

const Bench::Registration registered[] = {
    {"trilinear", sampleOneChannel<Sampler::Trilinear, bareTrilinear>},
    {"spline", sampleOneChannel<Sampler::Spline, bareSpline>},
    {"march", march},
};

} // namespace
