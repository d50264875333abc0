/*
 * Checks how cameras turn pixels into rays and points into pixels, against closed formulas and
 * against their own inverse. The fixture's tests set render size, pose or mesh transform first,
 * then create a camera from a class, a type, a field of view in radians and extra values, and
 * compare its answers within a tolerance. Cameras must go on answering after the scene is reset.
 * The last test needs no scene: it drives PinholeCamera directly, from a pixel and a lens sample
 * to a ray and back.
 */
#include "max/cameras/pinhole_camera.h"
#include "tests/max/cameras/camera_scene.h"

#include <thread>

namespace CameraTest {
namespace {

using Projection = CameraScene;

const Values kTiltedAndShifted{{"lens_tilt", 0.2f},
                               {"lens_horTilt", -0.1f},
                               {"horizontal_shift", 0.15f},
                               {"vertical_shift", 0.1f},
                               {"zoom_factor", 0.8f}};

// Both angles are in radians. Zero for both is straight ahead along +z; longitude turns towards +x
// and latitude rises towards +y.
Vector towards(float longitude, float latitude)
{
    return {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
}

TEST_F(Projection, PerspectiveCamerasFollowTheTextbookFormula)
{
    for (const float aspect : {1.0f, 2.0f, 0.0f}) {
        SetRenderSetup({640, 480, aspect});
        // Half the width spans tan(0.5) at unit depth, so a unit at depth 100 covers 320 / 0.5463
        // / 100 = 5.86 pixels. The point 30 right and 12 down lands at x = 495.7, and at y = 310.3
        // or, with an aspect of 2, 380.6. An aspect of 0 must act as 1.
        const float scale = 320 / std::tan(0.5f) / 100;
        const Vector expected(320 + 30 * scale, 240 + 12 * scale * (aspect != 0 ? aspect : 1), 0);
        // The centre of the lens does not care about anisotropy or focus, not even about senseless values.
        for (const CameraPtr& camera : {create(kPlainClass, 0, 1), create(kPlainClass, 8, 1), create(kLensClass, 0, 1),
                                        create(kLensClass, 0, 1, {{"anisotropy", 1}, {"focus_distance", 0}}),
                                        create(kLensClass, 0, 1, {{"anisotropy", -1}, {"focus_distance", -5}})}) {
            EXPECT_TRUE(isNear(pixelOf(*camera, pointAt(30, -12, 100)), expected, 0.01f));
            EXPECT_TRUE(isNear(lookOf(*camera, expected.x, expected.y), normalize(Vector(30, -12, 100)), 1e-5f));
        }
    }
}

TEST_F(Projection, WhatAPixelHitsIsSeenAtThatPixel)
{
    const struct {
        Class_ID classId;
        int type;
        float fov, tolerance;
        Values values{};
        bool onlyX = false;
    } cases[] = {
        {kPlainClass, 0, 1, 0.05f},     {kLensClass, 0, 1, 0.05f, kTiltedAndShifted},
        {kPlainClass, 7, 0.1f, 0.05f},  {kPlainClass, 8, 1, 0.05f},
        {kPlainClass, 1, kTwoPi, 0.2f}, {kPlainClass, 2, 3, 0.2f, {}, true},
        {kDomeClass, 0, 2, 0.2f},       {kPlainClass, 4, 1, 0.2f},
    };
    SetRenderSetup({640, 480, 1.25f});
    for (const float mirror : {1.0f, -1.0f}) {
        // The scale is multiplied onto what the previous pass left, which works for 1 followed by
        // -1. The camera has to be created after this.
        mesher.meshTransform = mesher.meshTransform * ScaleMatrix({mirror, 1, 1});
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", mirror " << mirror);
            const CameraPtr camera = create(c.classId, c.type, c.fov, c.values);
            int hits = 0;
            for (float y = 40; y < 480; y += 100)
                for (float x = 20; x < 640; x += 75) {
                    Vector hit;
                    // Rays that go up miss the lower plane and rays that go down miss the upper
                    // one, so the second is tried only after a miss.
                    if (!camera->intersectAxisPlane(x, y, -200, 2, hit) &&
                        !camera->intersectAxisPlane(x, y, 400, 2, hit))
                        continue;
                    ++hits;
                    const Vector pixel = pixelOf(*camera, hit);
                    EXPECT_TRUE(isNear(pixel, {x, c.onlyX ? pixel.y : y, 0}, c.tolerance));
                }
            // 5 rows by 9 columns. Without this count, a camera that hits nothing would pass, as
            // the loop skips misses.
            EXPECT_EQ(hits, 45);
        }
    }
}

TEST_F(Projection, TheCenterPixelMeetsTheSeaWhereThePitchSays)
{
    for (const int type : {0, 1, 2, 3, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(type);
        Vector hit;
        lookOverTheSea(50, 0.3f);
        ASSERT_TRUE(create(kPlainClass, type, 1)->intersectAxisPlane(320, 240, 0, 2, hit));
        EXPECT_TRUE(isNear(hit, {0, 50 / std::tan(0.3f), 0}, 1e-3f));
        // A level ray is parallel to the sea and a rising one moves away from it; neither may
        // report a hit behind the camera.
        for (const float pitch : {0.0f, -0.3f}) {
            lookOverTheSea(50, pitch);
            EXPECT_FALSE(create(kPlainClass, type, 1)->intersectAxisPlane(320, 240, 0, 2, hit));
        }
    }
}

TEST_F(Projection, PanoramicRaysPointWhereTheirProjectionSays)
{
    // Three quarters to the right and a quarter down, at fields of view of 1.2 and 0.9.
    const struct {
        int type;
        // Column 480 is a quarter of the width right of the centre, so the longitude is 0.25 * 1.2
        // = 0.3 for each type here. Only the latitude of row 120 depends on the type.
        float latitude;
    } cases[] = {
        {1, 0.25f * 0.75f * kHalfPi * 1.2f},
        {2, std::atan(0.25f * 0.75f * 2 * std::tan(0.45f))},
        {3, 0},
        {6, std::asin(0.25f * 0.75f * 0.9f)},
        {9, std::asin(0.5f * std::sin(0.45f))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(isNear(lookOf(*create(kPlainClass, c.type, 1.2f), 480, 120), towards(0.3f, c.latitude), 1e-5f))
            << c.type;

    // The sine of the latitude is 4.3 here, two whole wraps past 0.3.
    const float farRow = 240 - 4.3f * 480 / (0.75f * 0.9f);
    // Each wrap takes off 2, the span from -1 to 1: 4.3 - 2 * 2 = 0.3. Unwrapped, the arcsine of
    // 4.3 would not be a number.
    EXPECT_TRUE(isNear(lookOf(*create(kPlainClass, 6, 1.2f), 320, farRow), towards(0, std::asin(0.3f)), 1e-5f));

    // The parallel cylinder is as many units high as its vertical field of view has degrees.
    lookOverTheSea(50, 0);
    Vector hit;
    // 80 degrees across 640 pixels make 60 down 480, so row 0 lies 30 units above the camera's
    // height of 50.
    ASSERT_TRUE(create(kPlainClass, 3, toRadians(80))->intersectAxisPlane(320, 0, 10, 1, hit));
    EXPECT_TRUE(isNear(hit, {0, 10, 50 + 30}, 1e-3f));
}

TEST_F(Projection, ProjectionsWithoutAnInverseApproximateOne)
{
    // The odd width tells a centre halved to whole pixels, 320, from an exact one, 320.5.
    SetRenderSetup({641, 480, 1});
    const float fovV = 1.2f * 480 / 641;
    const struct {
        int type;
        Vector center;
        float pixelsRight, pixelsUp; ///< For 0.3 radians.
    } cases[] = {
        {2, {320, 240, 0}, 641 * 0.25f, 480 * std::tan(0.3f)},
        {3, {320, 240, 0}, 641 * 0.25f, 480 * std::sin(0.3f) / toDegrees(fovV)},
        {5, {320.5f, 240, 0}, 641 * 0.25f / 1.5f, 480 * 0.3f / fovV / 1.5f},
        {6, {320.5f, 240, 0}, 641 * 0.25f, 480 * 0.3f / fovV},
        {9, {320.5f, 240, 0}, 641 * 0.25f, 480 * 0.3f / fovV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const CameraPtr camera = create(kPlainClass, c.type, 1.2f);
        // Seen from depth 100, this offset is 0.3 radians off the axis.
        const float side = 100 * std::tan(0.3f);
        EXPECT_TRUE(isNear(pixelOf(*camera, pointAt(-side, 0, 100)), c.center - Vector(c.pixelsRight, 0, 0), 0.2f));
        EXPECT_TRUE(isNear(pixelOf(*camera, pointAt(0, side, 100)), c.center - Vector(0, c.pixelsUp, 0), 0.2f));
    }
}

TEST_F(Projection, TheDomeIsEquidistantAndFollowsAMirroredMesh)
{
    EXPECT_TRUE(isNear(lookOf(*create(kDomeClass, 0, 2), 320, 240), {0, 0, 1}, 1e-5f));
    for (const float mirror : {1.0f, -1.0f}) {
        mesher.meshTransform = mesher.meshTransform * ScaleMatrix({1, mirror, 1});
        const CameraPtr dome = create(kDomeClass, 0, 2, {{"flip_x", 1}, {"flip_y", 1}});
        // The pixel lies 0.3 and 0.4 of the half sizes from the centre: radius 0.5, direction
        // (0.6, 0.8). The angle grows evenly with the radius up to half the field of view, 1, so
        // it is 0.5 here. Mirroring the mesh in y turns only x around.
        const Vector halfWayOut(mirror * 0.6f * std::sin(0.5f), 0.8f * std::sin(0.5f), std::cos(0.5f));
        EXPECT_TRUE(isNear(lookOf(*dome, 320 + 0.3f * 320, 240 - 0.4f * 240), halfWayOut, 1e-5f));
    }
}

TEST_F(Projection, TheFishEyeIsAMirrorBall)
{
    // A field of view of 30 degrees puts the ball at distance 2.
    SetRenderSetup({400, 400, 1});
    const CameraPtr camera = create(kPlainClass, 5, toRadians(30));
    const float pixelsPerUnit = 200 / std::tan(toRadians(30));
    // A ray of slope 0.3 starts 0.2915 off the axis and meets the unit ball where the normal is
    // tilted by 0.3208. Reflection gives 0.2915 + 2 * 0.3208 = 0.933.
    EXPECT_TRUE(isNear(lookOf(*camera, 200 + 0.3f * pixelsPerUnit, 200), towards(0.933008f, 0), 1e-4f));
    EXPECT_TRUE(isNear(lookOf(*camera, 200, 200 + 0.3f * pixelsPerUnit), towards(0, -0.933008f), 1e-4f));

    Vector hit;
    // The corner has a slope of 200 * sqrt(2) / 346.4 = 0.82, beyond the 0.577 at which rays graze
    // the ball, so there is nothing to reflect.
    EXPECT_FALSE(camera->intersectAxisPlane(0, 0, -1000, 2, hit) || camera->intersectAxisPlane(0, 0, 1000, 2, hit));
    EXPECT_TRUE(camera->screenToWorld(0, 0).isFinite());
}

TEST_F(Projection, EachKindHasItsOwnAnswerBehindTheCamera)
{
    const Vector behind = pointAt(30, 0, -40);
    const float angle = kPi - std::atan(0.75f);
    const float meshDistance = (behind - pointAt(0, 0, 0)).length();
    const auto seenBy = [&](Class_ID classId, int type) { return create(classId, type, 1)->worldToScreen(behind); };
    EXPECT_TRUE(isNear(seenBy(kPlainClass, 0), {320 + 320 * 0.75f / std::tan(0.5f), 240, -40}, 0.01f));
    EXPECT_TRUE(isNear(seenBy(kPlainClass, 8), {0, 0, 50}, 0.01f));
    EXPECT_TRUE(isNear(seenBy(kLensClass, 0), {320 + 640 * angle, 240, 50}, 0.01f));
    EXPECT_TRUE(isNear(seenBy(kDomeClass, 0), {320 + 640 * angle, 240, meshDistance}, 0.01f));
}

TEST_F(Projection, PointsOnAndBesideTheCameraGetFinitePixels)
{
    pose = {};
    mesher.meshTransform = {};
    for (int type = 0; type <= 10; ++type)
        for (const Class_ID classId : {kPlainClass, kLensClass, kDomeClass})
            for (const Vector& point : {Vector(0, 0, 0), Vector(5, 0, 0), Vector(0, 5, 0), Vector(0, 0, 5)})
                EXPECT_TRUE(create(classId, type, 1)->worldToScreen(point).isFinite()) << type;
}

TEST_F(Projection, QueriesOutliveTheSceneAndRunOnManyThreadsWithoutAllocating)
{
    std::vector<CameraPtr> cameras;
    for (int type = 0; type <= 10; ++type)
        cameras.push_back(create(kLensClass, type, 1));
    GetCOREInterface()->ResetScene();

    const auto query = [&] {
        Vector sum{}, hit{};
        for (const CameraPtr& camera : cameras)
            if (camera->intersectAxisPlane(300, 300, 0, 2, hit))
                sum += camera->worldToScreen(hit) + camera->screenToWorld(300, 300);
        return sum;
    };
    const TestSupport::FailAllocation allocation;
    const Vector alone = query();
    {
        // The block joins the threads before happened() is read. Their sums must equal the
        // single-threaded one exactly, not just nearly.
        std::jthread threads[4];
        for (std::jthread& thread : threads)
            thread = std::jthread([&] { EXPECT_TRUE(query() == alone); });
    }
    EXPECT_FALSE(allocation.happened());
}

TEST(PinholeCamera, RaysFromAllOverTheLensMeetInTheFocusPlane)
{
    const struct {
        KUtils::PinholeCamera::Lens lens;
        // The first number sets the radius and the second the turn: 2 * sqrt(0.25) = 1 at a
        // quarter turn is (0, 0, 1). With the bias, 0.0625 gives a radius of 1 instead of 0.5.
        KUtils::Camera::LensSample sample;
        Vector origin;
    } cases[] = {
        {{.aperture = 2, .focusDistance = 50}, {0.25f, 0.25f}, {0, 0, 1}},
        {{.aperture = 2, .focusDistance = 50, .centerBias = 1}, {0.0625f, 0.5f}, {-1, 0, 0}},
        {{.aperture = 2, .focusDistance = 50, .bladeCount = 4, .anisotropy = 0.5f}, {1, 0.125f}, {2, 0, 0.5f}},
    };
    for (const auto& c : cases) {
        KUtils::PinholeCamera camera;
        camera.init({0, 0, 0}, {0, 9, 0}, {0, 1, 1});
        camera.setParams(200, 100, kHalfPi, 1, c.lens);
        KUtils::Camera::Ray ray;
        ASSERT_TRUE(camera.getScreenRay(150, 40, c.sample, ray));
        EXPECT_TRUE(isNear(ray.origin, c.origin, 1e-5f));

        // Focus is a plane at depth 50 along y, not a sphere around the camera. At 90 degrees,
        // pixel (150, 40) is 0.5 right and 0.1 up per unit of depth, hence (25, 50, 5) from
        // whichever lens point. The 0.02 below is 1 / 50.
        const Vector inFocus = ray.origin + ray.direction * (50 / ray.direction.y);
        EXPECT_TRUE(isNear(inFocus, {25, 50, 5}, 1e-4f));
        EXPECT_TRUE(isNear(camera.mapFilm(inFocus), {150, 40, 0.02f}, 1e-3f));

        CDRUtils::Vec2f pixel;
        // This point is out of focus, so it returns to its pixel only if the same lens sample is
        // given again.
        ASSERT_TRUE(camera.mapToScreen(ray.origin + ray.direction * 10, c.sample, pixel));
        EXPECT_TRUE(isNear({pixel.x, pixel.y, 0}, {150, 40, 0}, 1e-3f));
    }
}

} // namespace
} // namespace CameraTest
