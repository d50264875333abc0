/*
 * Searches rays for the point where a sampled field crosses the surface level, and checks
 * distance, normal and side against shapes with a known answer. Liquid sets the level to 0, so
 * positive values are inside and normals point towards lower ones. The helper trace() runs one
 * search and gathers all it reports, and the last test asks the same question for single points
 * instead of rays.
 */
#include "cache/frame_data.h"
#include "tests/volume/rays.h"

#include <random>

namespace {

struct SurfaceHit {
    bool found = false;
    float t = 0.0f;
    // NaN equals nothing, itself included, so a search that reports a hit but leaves the normal
    // unset cannot pass a comparison.
    Vector normal{kNaN};
    bool startsInside = false;
};

SurfaceHit trace(const VolumeShader& volume, const Vector& origin, const Vector& direction, Crossing wanted,
                 float step = 0.8f, bool stopAtCellBorders = false)
{
    GridRay ray = GridRay::make(Transform::identity(), origin, direction, 0.0f, 1e18f);
    SurfaceHit hit;
    hit.found = volume.intersectIsosurface(ray, &hit.normal, wanted, step, Sampler::Default, stopAtCellBorders, 0.0f,
                                           &hit.startsInside);
    // The search reports the distance by shortening the ray, so it has to be read back afterwards.
    // It counts in lengths of the direction, which trace() does not normalize.
    hit.t = ray.tEnd;
    return hit;
}

class Liquid : public TestVolume {
public:
    Liquid(const Vec3i& size, const Field& field) : TestVolume(size)
    {
        fill(ChannelSlot::Surface, field);
        params.surflevel = 0.0f;
    }
};

TEST(Isosurface, FindsBothSidesOfASphere)
{
    const Vector center(15.3f, 14.8f, 16.1f);
    Liquid ball({32, 32, 32}, [&](const Vector& p) { return 10.0f - (p - center).length(); });
    ball.params.sampler = Sampler::Spline;

    std::mt19937 random(2);
    std::normal_distribution<float> gauss;
    // Three normally distributed components make every direction equally likely, which a cube of
    // uniform numbers would not.
    const auto anyDirection = [&] { return normalize(Vector{gauss(random), gauss(random), gauss(random)}); };
    for (int i = 0; i < 200; ++i) {
        const Vector direction = anyDirection();
        // The ray passes the centre at a distance below 7, well inside the radius of 10. Nearer
        // the rim a small error in the surface would grow into a large one in t.
        const float miss = 7.0f * float(i) / 200;
        const Vector origin = center + normalize(cross(direction, anyDirection())) * miss - direction * 40.0f;
        // Half the chord by Pythagoras: a miss of 3.5 gives the root of 87.75, about 9.37, so the
        // ray enters at 30.63 and leaves at 49.37.
        const float halfChord = std::sqrt(100.0f - miss * miss);

        for (auto [wanted, t] : {std::pair{Crossing::Entering, 40 - halfChord}, {Crossing::Leaving, 40 + halfChord}}) {
            const SurfaceHit hit = trace(ball, origin, direction, wanted);
            ASSERT_TRUE(hit.found && !hit.startsInside);
            ASSERT_NEAR(hit.t, t, 0.05f);
            // The normal may be off by one degree at most, and it points out of the ball on both
            // sides, also where the ray leaves.
            ASSERT_GT(dot(hit.normal, normalize(origin + direction * t - center)), std::cos(KUtils::kPi / 180));
        }
    }
    EXPECT_FALSE(trace(ball, center + Vector(-40, 10.5f, 0), {1, 0, 0}, Crossing::Any).found);
    EXPECT_FALSE(trace(ball, center, {1, 0, 0}, Crossing::Entering).found);
    EXPECT_TRUE(trace(ball, center, {1, 0, 0}, Crossing::Leaving).startsInside);
}

TEST(Isosurface, TheGridsWallsCloseTheSurface)
{
    const Liquid tank({8, 8, 8}, constant(1.0f));
    // The field is 1 everywhere and has no crossing of its own, so both hits come from the walls.
    // From y = 10 downwards the top at 8 is 2 away and the bottom at 0 is 10 away.
    const SurfaceHit in = trace(tank, {4, 10, 4}, {0, -1, 0}, Crossing::Entering);
    const SurfaceHit out = trace(tank, {4, 10, 4}, {0, -1, 0}, Crossing::Leaving);
    EXPECT_TRUE(in.found && out.found);
    EXPECT_EQ(std::pair(in.t, in.normal), std::pair(2.0f, Vector(0, 1, 0)));
    EXPECT_EQ(std::pair(out.t, out.normal), std::pair(10.0f, Vector(0, -1, 0)));
}

TEST(Isosurface, ASampleExactlyOnTheLevelStillGetsANormal)
{
    const Liquid slope({8, 4, 4}, [](const Vector& p) { return p.x - 3.0f; });
    // With a step of 1 from x = 0, the march lands exactly on x = 3, where the field is 0 and
    // neither side of the level is reached by sign alone.
    const SurfaceHit hit = trace(slope, {0, 2, 2}, {1, 0, 0}, Crossing::Entering, 1.0f);
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.t, 3.0f);
    EXPECT_THAT(hit.normal, IsNear(Vector(-1, 0, 0), 1e-5f));
}

TEST(Isosurface, StopsAtCellBordersCatchASheetThatTheStepWouldJump)
{
    const Liquid sheet({20, 4, 4}, [](const Vector& p) { return p.x == 6.0f ? 1.0f : -1.0f; });
    EXPECT_FALSE(trace(sheet, {0.5f, 2, 2}, {1, 0, 0}, Crossing::Any, 10.0f).found);
    // Only the samples at x = 6 are positive. Between 5 and 6 the value rises from -1 to 1 and
    // crosses 0 at 5.5, which is 5 from the start. A step of 10 goes from 0.5 to 10.5 and sees
    // nothing of it.
    EXPECT_NEAR(trace(sheet, {0.5f, 2, 2}, {1, 0, 0}, Crossing::Any, 10.0f, true).t, 5.0f, 1e-5f);
}

TEST(Isosurface, HostileSearchesEnd)
{
    const Liquid air({8, 8, 8}, constant(-1.0f));
    // At a distance of ten million neighbouring floats lie 1 apart, so adding 0.01 to the position
    // would not move it and a plain loop would not end.
    for (float step : {0.0f, -1.0f, kNaN, kInfinity, 0.01f})
        EXPECT_FALSE(trace(air, {-1e7f, 4, 4}, {1, 0, 0}, Crossing::Any, step).found);
    for (const Vector& direction : {Vector(kNaN), Vector(kInfinity), Vector(0.0f), Vector(1e-30f)})
        EXPECT_FALSE(trace(air, {4, 4, 4}, direction, Crossing::Any).found);

    const Liquid broken({8, 8, 8}, [](const Vector& p) { return p.x < 2 ? 1.0f : p.x < 4 ? kInfinity : kNaN; });
    const SurfaceHit hit = trace(broken, {0.5f, 4, 4}, {1, 0, 0}, Crossing::Leaving);
    // Where exactly the surface lies is open in such a field, but the hit has to be inside the
    // grid and its normal finite.
    EXPECT_TRUE(hit.found && hit.t >= 0.0f && hit.t <= 8.0f && hit.normal.isFinite());
}

TEST(Isosurface, PointsAreInsideOnlyInFullCells)
{
    const Field level = [](const Vector& p) { return p.z <= 3.0f ? 1.0f : 0.0f; };
    Liquid pool({8, 8, 8}, level);
    pool.place(Transform::translation({0, 0, 100}));
    CindraFrameData frame;
    frame.resolution = pool.gridSize;
    frame.channels[GridChannels::ChT] = makeChannel(pool.gridSize, level);

    for (CindraFrameData* source : {&frame, static_cast<CindraFrameData*>(nullptr)}) {
        EXPECT_TRUE(pool.isPointInside(source, {4, 4, 103.0f}, 0.0f));
        // At a height of 3.1 in the grid, interpolation between 1 and 0 would give 0.9, which is
        // above the level. The point still counts as outside, because the samples at z = 4 do not
        // lie above it.
        EXPECT_FALSE(pool.isPointInside(source, {4, 4, 103.1f}, 0.0f));
    }
}

} // namespace
