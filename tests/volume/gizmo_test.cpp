/*
 * Checks how a box mesh, the gizmo, cuts a ray through a volume into segments, with and without
 * inversion and under a moving transform. The helper cuts() builds the segments without shading
 * them and lists where they start and end, so the tests can compare plain x values.
 */
#include "tests/volume/rays.h"
#include "volume/atmos_ray.h"

namespace {

Box slabOf(float fromX, float toX)
{
    return {{fromX, -10.0f, -20.0f}, {toX, 30.0f, 10.0f}};
}

/// The x at which each segment starts and ends.
std::vector<float> cuts(VolumeShader& volume, float time = 0.0f)
{
    // The segments hold distances along the ray. Adding the start's x gives grid positions only
    // because the ray runs along x and the volume stays unplaced.
    TestRay ray;
    AtmosRay atmos(AtmosRay::Kind::Color, ray.illuminator, time);
    atmos.BuildSegments(std::array{&volume}, nullptr, ray.start, ray.end);
    std::vector<float> ends;
    for (const VolumeSegment* segment = atmos.firstSegment(); segment; segment = segment->next)
        ends.insert(ends.end(), {ray.start.x + segment->ray.t, ray.start.x + segment->ray.tEnd});
    return ends;
}

auto areNear(const std::vector<float>& expected)
{
    // Pointwise also compares the sizes, so an extra or missing segment fails, and an empty list
    // means no segment at all.
    return testing::Pointwise(testing::FloatNear(1e-4f), expected);
}

TEST(Gizmo, PlainAndInvertedPiecesTileTheGrid)
{
    // The two lists of a case together cover 0 to 33 without gap or overlap. A slab from 30 to 50
    // is cut off at the grid's end, and one that fills the grid exactly leaves no thin slice
    // outside.
    const struct {
        std::vector<Box> boxes;
        std::vector<float> inside, outside;
    } cases[] = {
        {{slabOf(5, 12.5f)}, {5, 12.5f}, {0, 5, 12.5f, 33}},
        {{slabOf(2, 4), slabOf(30, 50)}, {2, 4, 30, 33}, {0, 2, 4, 30}},
        {{slabOf(-5, 60)}, {0, 33}, {}},
        {{slabOf(-0.5f, 10)}, {0, 10}, {10, 33}},
        {{slabOf(-8, -0.5f)}, {}, {0, 33}},
        {{slabOf(0, 33)}, {0, 33}, {}},
        {{slabOf(40, 50)}, {}, {0, 33}},
        {{{Vector(100.0f), Vector(101.0f)}}, {}, {0, 33}},
    };
    for (const auto& [boxes, inside, outside] : cases) {
        const BoxMesh gizmo(boxes);
        TestVolume volume(kBar);
        volume.gizmoTree = &gizmo;
        EXPECT_THAT(cuts(volume), areNear(inside));
        volume.flags.set(VolumeFlag::InvertGizmo);
        EXPECT_THAT(cuts(volume), areNear(outside));
    }
}

TEST(Gizmo, FollowsItsTransformThroughTheShutter)
{
    const BoxMesh gizmo({slabOf(1, 2)});
    const Transform mirrored = Transform::translation({20, 0, 0}) * Transform::scaling({-4, 1, 1});
    TestVolume volume(kBar);
    volume.gizmoTree = &gizmo;
    // The first transform takes the slab from 1 to 2 to 20 - 4 = 16 and 20 - 8 = 12. The second
    // lies 6 further on, so halfway through the shutter the slab has moved by 3, but only with
    // motion blur on.
    volume.setGizmoTransforms(mirrored, Transform::translation({6, 0, 0}) * mirrored);
    EXPECT_THAT(cuts(volume, 0.5f), areNear({12, 16}));
    volume.params.motionBlur = true;
    EXPECT_THAT(cuts(volume, 0.5f), areNear({15, 19}));
    EXPECT_EQ(normalize(volume.gizmoNormalMatrix[0] * Vector(1, 0, 0)), Vector(-1, 0, 0));
}

} // namespace
