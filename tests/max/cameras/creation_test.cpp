/*
 * Checks which kind of camera the library makes for a scene, and with what image size, position
 * and field of view. Each test arranges a node, a viewport, renderer parameters or a stereo
 * helper, calls create, and judges the result mainly by where points land and pixels look. The
 * scene carries over from one create to the next, so a case has to replace whatever an earlier one
 * left behind. A null result means that the scene gives nothing to look through.
 */
#include "tests/max/cameras/camera_scene.h"

namespace CameraTest {
namespace {

using Size = std::pair<int, int>;

struct Creation : CameraScene {
    static Size sizeOf(const CameraPtr& camera)
    {
        return camera ? Size(camera->params().width, camera->params().height) : Size();
    }

    /// The camera's class, which the library keeps to itself.
    static bool isKind(const CameraPtr& camera, const char* kind)
    {
        return camera && std::string_view(typeid(*camera.get()).name()).ends_with(kind);
    }

    /// How many world units a parallel camera sees from side to side.
    float viewWidthOf(const CameraPtr& camera) const
    {
        // Depth does not matter in a parallel view, so the 7 is arbitrary. The point 10 units to
        // the right lands some pixels from the centre at 320, and the ratio to 640 gives the
        // width: 64 pixels would mean 100 units.
        return 10 * 640 / (pixelOf(*camera, pointAt(10, 0, 7)).x - 320);
    }

    static INode* addStereoHelper(Values values, const char* missing = "")
    {
        // merge keeps entries that are already there, so the caller's values win over these
        // defaults. There is no focus_distance among them.
        values.merge(Values{{"enabled", 1},
                            {"view", 0},
                            {"eye_distance", 6},
                            {"adjust_resolution", 0},
                            {"focus_method", 0},
                            {"specify_focus", 0},
                            {"output_layout", 0},
                            {"interocular_method", 0}});
        // Removed after the merge, or the default would bring the parameter back.
        values.erase(missing);
        return GetCOREInterface()->CreateObjectNode(new WithParams<Object>(kStereoClass, values));
    }
};

// Its tilt, shift and zoom equal the parameters that the lens camera is given below, so one set of
// expectations serves both.
struct PhysicalCamera final : IPhysicalCamera {
    float GetFOV(TimeValue, Interval&) override { return kHalfPi; }
    bool IsOrtho() override { return false; }
    Point2 GetTilt(TimeValue, Interval&) override { return {0.1f, 0.2f}; }
    Point2 GetShift(TimeValue, Interval&) override { return {0.3f, 0.4f}; }
    float GetZoom(TimeValue, Interval&) override { return 0.5f; }
    float GetFocusDistance(TimeValue, Interval&) override { return 80; }
    float GetApertureRadius(TimeValue, Interval&) override { return 2; }
    float GetAnisotropy(TimeValue, Interval&) override { return 0.5f; }
    float GetCenterBias(TimeValue, Interval&) override { return 1; }
    bool IsAperturePolygonal(TimeValue, Interval&) override { return true; }
    int GetBladeCount(TimeValue, Interval&) override { return 5; }
    float GetBladeRotationDegrees(TimeValue, Interval&) override { return 10; }
};

TEST_F(Creation, TheCameraAndTheRendererChooseTheKind)
{
    // The same renderer type acts differently on different cameras: type 1 overrides a plain
    // camera but leaves a dome camera a dome, and type 0 makes a lens camera Physical where a
    // plain one is Default.
    const struct {
        Class_ID classId;
        int type;
        const char* kind;
        Size size{640, 480};
        bool limited = true;
    } cases[] = {
        {kPlainClass, 0, "Default"},
        {kPlainClass, 1, "Override", {640, 480}, false},
        {kPlainClass, 2, "Override"},
        {kPlainClass, 3, "Override"},
        {kPlainClass, 4, "Dome", {640, 640}},
        {kPlainClass, 5, "Override"},
        {kPlainClass, 6, "Override", {640, 480}, false},
        {kPlainClass, 7, "Override"},
        {kPlainClass, 8, "Override"},
        {kPlainClass, 9, "Override"},
        {kPlainClass, 10, "Dome", {1440, 1440}},
        {kPlainClass, 11, "Default"},
        {kLensClass, 0, "Physical"},
        {kLensClass, 8, "Override"},
        {kLensClass, 11, "Default"},
        {kDomeClass, 1, "Dome"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const CameraPtr camera = create(c.classId, c.type, 1);
        ASSERT_TRUE(isKind(camera, c.kind));
        EXPECT_EQ(sizeOf(camera), c.size);
        EXPECT_EQ(camera->isLimitedView(), c.limited);

        TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
            const CameraPtr starved = create();
            // When an allocation failed, either no camera or the Default one is acceptable, but
            // never a half-built camera of the wanted kind. Once nothing fails, the kind must be
            // the same as before.
            EXPECT_TRUE(failure.happened() ? !starved || isKind(starved, "Default") : isKind(starved, c.kind));
        });
    }

    // An orthographic camera beats them all. It is as wide as its field of view at the default focus distance.
    useCamera(kDomeClass, 1).ortho = true;
    // The default focus distance is 1800 and the tangent of 0.5 about 0.5463, so the view is some
    // 1967 units wide.
    EXPECT_NEAR(viewWidthOf(create()), 2 * 1800 * std::tan(0.5f), 0.1f);
}

TEST_F(Creation, ACameraIsReadAtTheGivenTimeAndUnderItsModifiers)
{
    auto* camera = new SceneCamera(kPlainClass, {});
    // At tick 200 the field of view is 1 + 200 * 0.001 = 1.2, so the right border lies 0.6 radians
    // off the axis. At the default time it would be 0.5.
    camera->fovPerTick = 0.001f;
    useCamera(new IDerivedObject(camera));
    pose = pose * TransMatrix({10, 0, 0});
    // Adds a second position at tick 200. The pose member is moved too, so that pointAt agrees
    // with what the node has at that time.
    node->SetNodeTM(200, pose);
    EXPECT_TRUE(isNear(create(200)->worldToScreen(pointAt(50 * std::tan(0.6f), 0, 50)), {640, 240, 50}, 0.01f));
}

TEST_F(Creation, BothPhysicalCamerasTiltShiftAndZoom)
{
    useCamera(new PhysicalCamera);
    const CameraPtr ofMax = create();
    const CameraPtr ofKrael = create(kLensClass, 0, kHalfPi,
                                     {{"lens_horTilt", 0.1f},
                                      {"lens_tilt", 0.2f},
                                      {"horizontal_shift", 0.3f},
                                      {"vertical_shift", 0.4f},
                                      {"zoom_factor", 0.5f},
                                      {"use_blades", 1}});
    // Half the image is tan(45 degrees) * zoom = 0.5 wide, and the shift moves the view by -0.3
    // and -0.4. The right border is then at -0.3 + 0.5 = 0.2, where the horizontal tilt adds 0.1 *
    // 0.5 to the distance ahead. Pixel -80 is 320 above the centre, as far as the border is to the
    // side, which gives -0.4 + 0.5 = 0.1 up and 1 + 0.2 * 0.5 ahead.
    for (const MesherCamera* camera : {ofMax.get(), ofKrael.get()}) {
        EXPECT_TRUE(isNear(lookOf(*camera, 320, 240), normalize(Vector(-0.3f, -0.4f, 1)), 1e-5f));
        EXPECT_TRUE(isNear(lookOf(*camera, 640, 240), normalize(Vector(0.2f, -0.4f, 1.05f)), 1e-5f));
        EXPECT_TRUE(isNear(lookOf(*camera, 320, -80), normalize(Vector(-0.3f, 0.1f, 1.1f)), 1e-5f));
    }
}

TEST_F(Creation, AViewportStandsInForTheCamera)
{
    SceneViewport view;
    view.pose = pose;
    viewport = &view;
    EXPECT_TRUE(isNear(create()->worldToScreen(pointAt(50 * std::tan(0.5f), 0, 50)), {640, 240, 50}, 0.01f));

    // Doubling the field of view halves the focus distance, and with it a parallel projection's width.
    view.fov = toRadians(45);
    // The viewport's focal distance of 200 becomes 100 as the angle goes from 45 to 90 degrees.
    // The width is 2 * 100 * tan(45 degrees), divided by the scale of 2: 100 units.
    useRenderer({{"camera_type", 7}, {"camera_overrideFOV", 1}, {"camera_fov", 90}});
    EXPECT_NEAR(viewWidthOf(create()), 2 * 100 / view.scale, 0.01f);

    useRenderer({});
    view.perspective = false;
    view.fov = 0;
    // A viewport without perspective needs no field of view. Its width is 400 / 2 = 200 units, and
    // once it is alive the extended viewport's zoom of 3 counts instead, which gives 1200.
    EXPECT_NEAR(viewWidthOf(create()), 400 / view.scale, 0.01f);
    view.alive = true;
    EXPECT_NEAR(viewWidthOf(create()), 400 * view.GetZoom(), 0.1f);

    useCamera(kPlainClass, 1);
    EXPECT_TRUE(isKind(create(), "Default"));
}

TEST_F(Creation, TheImageSizeComesFromMaxOrTheRenderer)
{
    const Values own{{"output_width", 800}, {"output_height", 200}, {"output_getsetsfrommax", 0}};
    // Without keep the width becomes 100 and the height follows the proportions: 100 * 1080 / 1920
    // is 56. A height too large for an int is held at the largest one. The renderer's own size
    // counts only if it is asked for, has both parameters and is not taken from Max. In the last
    // two cases one side is zero, so there is no camera.
    const struct {
        Size output;
        Values renderer;
        bool keep, useRenderer;
        Size expected;
    } cases[] = {
        {{1920, 1080}, {}, false, true, {100, 56}},
        {{1920, 10}, {}, false, false, {100, 1}},
        {{1, 2'000'000'000}, {}, false, false, {100, INT32_MAX}},
        {{1920, 1080}, own, true, false, {1920, 1080}},
        {{1920, 1080}, own, true, true, {800, 200}},
        {{0, 0}, own, false, true, {100, 25}},
        {{64, 48}, {{"output_width", 800}, {"output_height", 200}, {"output_getsetsfrommax", 1}}, true, true, {64, 48}},
        {{64, 48}, {{"output_width", 800}, {"output_getsetsfrommax", 0}}, true, true, {64, 48}},
        {{0, 48}, {}, true, false, {}},
        {{64, 0}, {}, false, false, {}},
    };
    useCamera(kPlainClass, 1);
    for (const auto& c : cases) {
        SetRenderSetup({c.output.first, c.output.second, 1});
        useRenderer(c.renderer);
        keepOutputSize = c.keep;
        useRendererOutputSize = c.useRenderer;
        EXPECT_EQ(sizeOf(create()), c.expected) << "case " << &c - cases;
    }
}

TEST_F(Creation, StereoPullsBackWidensAndHalves)
{
    // The distance at which the eye distance of 6 spans half the field of view of 1 radian, about
    // 11 units.
    const float back = 6 / std::tan(0.5f);
    const Values converging{{"focus_method", 1}, {"specify_focus", 1}, {"focus_distance", 30}, {"view", 1}};
    // Side-by-side output halves the width, stacked output the height, unless adjust_resolution is
    // set. A single eye moves by 3, half the eye distance. Converging on a distance of 30 widens
    // the view by atan(3 / 30) on each side. A field of view of 4 is beyond a half turn, so that
    // camera is not pulled back. A helper that is disabled, incomplete or of unknown layout
    // changes nothing, even though a complete one follows it.
    const struct {
        Values helper;
        Size size;
        float right, back;
        float fov = 1, expectedFov = fov;
        const char* missing = "";
    } cases[] = {
        {{}, {960, 1080}, 0, back},
        {{{"output_layout", 1}, {"interocular_method", 1}}, {1920, 540}, -3, back},
        {{{"adjust_resolution", 1}, {"interocular_method", 2}}, {1920, 1080}, 3, back},
        {converging, {1920, 1080}, 0, back, 1, 1 + 2 * std::atan(0.1f)},
        {{{"focus_method", 1}, {"interocular_method", 1}}, {960, 1080}, -3, 0, 4},
        {{{"enabled", 0}}, {1920, 1080}, 0, 0},
        {{{"output_layout", 2}}, {1920, 1080}, 0, 0},
        {{{"specify_focus", 1}}, {1920, 1080}, 0, 0},
        {{}, {1920, 1080}, 0, 0, 1, 1, "interocular_method"},
    };
    SetRenderSetup({1920, 1080, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Without this the helper of the previous case would still be the first one in the scene.
        GetCOREInterface()->ResetScene();
        useCamera(kPlainClass, c.fov);
        addStereoHelper(c.helper, c.missing);
        addStereoHelper({{"eye_distance", 100}}); // Only the first helper counts.
        const CameraPtr camera = create();
        ASSERT_EQ(sizeOf(camera), c.size);
        EXPECT_TRUE(isNear(camera->params().meshPosition, pointAt(c.right, 0, -c.back), 1e-3f));
        EXPECT_FLOAT_EQ(camera->params().fovHorizontal, c.expectedFov);
        EXPECT_FLOAT_EQ(camera->params().fovVertical, c.expectedFov * float(c.size.second) / float(c.size.first));
    }

    GetCOREInterface()->ResetScene();
    SetRenderSetup({1, 1, 1});
    addStereoHelper({});
    // Half of one pixel would be none, so the size stays at 1.
    EXPECT_EQ(sizeOf(create(kPlainClass, 0, 1)), Size(1, 1));
}

TEST_F(Creation, ViewsThatWouldTearTheSeaApartBecomeADownwardDome)
{
    // The plane is the sea at height 0, with the camera 50 above it. At 45 degrees the ray meets
    // it 50 units to the side, which also shows that the dome spans half a turn.
    const auto expectDownwardDome = [](const CameraPtr& camera, Size size) {
        ASSERT_TRUE(isKind(camera, "Dome"));
        EXPECT_EQ(sizeOf(camera), size);
        // Half way to the right border is 45 degrees from straight down.
        Vector hit;
        ASSERT_TRUE(camera->intersectAxisPlane(0.75f * float(size.first), 0.5f * float(size.second), 0, 2, hit));
        EXPECT_TRUE(isNear(hit, {50, 0, 0}, 1e-3f));
    };

    // Looking up, a wide dome has the sea on both sides of the sky.
    lookOverTheSea(50, -kHalfPi);
    // Both sides grow by half of pi and lose their fraction: 640 becomes 1005 and 480 becomes 753.
    expectDownwardDome(create(kDomeClass, 0, 4), {1005, 753});
    EXPECT_EQ(sizeOf(create(kDomeClass, 0, 2)), Size(640, 480));
    SetRenderSetup({2, 100, 1});
    EXPECT_EQ(sizeOf(create(kDomeClass, 0, 4)), Size(2, 100));

    SetRenderSetup({641, 480, 1});
    // Half of 641 cut to a whole number, for a square image whatever the height was.
    expectDownwardDome(create(kPlainClass, 9, kTwoPi), {320, 320});
    EXPECT_TRUE(isKind(create(kPlainClass, 9, 2), "Override"));
    // The same view of 2 radians was kept without a margin; with one it is replaced too, and 641
    // times half of pi gives 1006.
    mesher.screenMargin = 0.2f;
    expectDownwardDome(create(kPlainClass, 9, 2), {1006, 1006});
}

TEST_F(Creation, NothingToLookThroughGivesNull)
{
    EXPECT_EQ(create(), nullptr);
    // These two cases have a node, but one without an object and one with a mesh, neither of which
    // is a camera.
    useCamera(nullptr);
    EXPECT_EQ(create(), nullptr);
    useCamera(new TriObject);
    EXPECT_EQ(create(), nullptr);

    // Only the renderer's domes do without the camera's field of view.
    for (int type = 0; type <= 10; ++type) {
        const CameraPtr camera = create(kLensClass, type, 0);
        EXPECT_TRUE(type == 4 || type == 10 ? isKind(camera, "Dome") : !camera) << type;
    }
    // A zero zoom or, for the parallel type 7, a zero focus distance would leave a view without
    // width.
    EXPECT_EQ(create(kLensClass, 0, 1, {{"zoom_factor", 0}}), nullptr);
    EXPECT_EQ(create(kLensClass, 7, 1, {{"focus_distance", 0}}), nullptr);
    // A dome camera without a field of view is still created; it sends the point to a fixed
    // position instead of dividing by zero.
    EXPECT_TRUE(isNear(create(kDomeClass, 0, 0)->worldToScreen({1, 2, 3}), {0, 0, 1}, 0));
    EXPECT_EQ(plugin.bridge().createOceanCameraForKrael(node, nullptr, 0, nullptr, true, true), nullptr);
}

} // namespace
} // namespace CameraTest
