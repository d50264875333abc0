// Surfaces that reflect nothing or all of the light, where the shading of a sphere divides by what is reflected or
// by what is left of the ray.

#include "tests/support/test_particles.h"
#include "tests/support/test_volume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace TestSupport;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using enum ParticleMode;

/// Calls `step(segment, illuminator)` after each step of a ray along x through a unit sphere at the origin.
template <typename Step>
void marchThroughOneSphere(TestParticleShader& shader, SegmentFlags segmentFlags, Step step)
{
    shader.build({{{0, 0, 0}}});
    TestIlluminator illuminator;
    illuminator.setVolume(&shader);
    VolumeSegment segment;
    segment.init(GridRay::make(KUtils::Transform::identity(), {-5, 0, 0}, {1, 0, 0}, 0, 1000), &shader, true);
    segment.flags.set(segmentFlags);
    for (bool first = true; shader.shade(segment, illuminator, 0, first); first = false)
        step(segment, illuminator);
}

TEST(DegenerateSurfaces, BehindASurfaceThatReflectsAllTheLightTheBackShowsItsDiffuseLight)
{
    // An index this large reflects everything without a total reflection, so the ray goes on with nothing left of it.
    for (const ParticleMode mode : {Bubbles, Cells, Drops}) {
        TestParticleShader shader(mode);
        shader.settings.ri = 1e30f;
        shader.settings.bounces = 1;
        std::vector<Color> colors;
        marchThroughOneSphere(shader, SegmentFlag::Color, [&](const VolumeSegment& segment, auto&) {
            colors.push_back(segment.color);
            EXPECT_EQ(segment.opacity, kWhite);
        });
        // The front shows its mirror image, which the test's renderer leaves black; the back, with no weight left for
        // one, its diffuse light: the unit white light on a white sphere.
        EXPECT_EQ(colors, (std::vector<Color>{kBlack, kWhite})) << int(mode);
    }
}

TEST(DegenerateSurfaces, AStoredPointOnASurfaceThatReflectsNothingIsShadedBlack)
{
    // A point's first pass may report it opaque (as a drop does where it traces its refraction), and the renderer may
    // ask to shade any point it has stored.
    for (const ParticleMode mode : {Bubbles, Cells, Drops})
        for (const float index : {1.0f, INFINITY}) {
            TestParticleShader shader(mode);
            shader.settings.ri = index;
            shader.settings.minw = 0;
            int steps = 0;
            marchThroughOneSphere(shader, {SegmentFlag::Color, SegmentFlag::Probabilistic},
                                  [&](const VolumeSegment& segment, VolumeShader::Illuminator& illuminator) {
                                      VolumeSegment stored = segment;
                                      shader.shadeStoredPoint(stored, illuminator, 0, true);
                                      EXPECT_EQ(stored.color, kBlack) << int(mode) << ' ' << index << ' ' << steps;
                                      EXPECT_EQ(stored.opacity, kWhite);
                                      ++steps;
                                  });
            EXPECT_EQ(steps, 2);
        }
}

} // namespace
