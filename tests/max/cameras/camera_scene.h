/*
 * Provides a fixture that builds a small host scene and asks the loaded plugin for a camera. A
 * test adjusts the pose, the mesh transform and the flags, places a camera or a renderer, and then
 * calls create, which passes the current state on. pointAt and lookOf convert between camera and
 * mesh space with the same pose and transform, so expected values can be written as right, up and
 * ahead. They match the camera only while the pose is the one that its node or viewport was given.
 */
#pragma once

// Scenes of cameras, helpers and renderer settings, looked at through the loaded library as the ocean mesher would.

#include "host/mainplugin/plugin.h"
#include "max/cameras/angles.h"
#include "max/cameras/mesher_camera.h"
#include "max/conversions.h"
#include "max/main_plugin/host_ocean_mesher.h"
#include "maxsdk/camera.h"
#include "maxsdk/core.h"
#include "maxsdk/param_block.h"
#include "maxsdk/render_setup.h"
#include "maxsdk/viewport.h"
#include "tests/support/environment.h"
#include "tests/support/heap.h"
#include "tests/support/paths.h"

#include <list>
#include <map>

namespace CameraTest {

using KUtils::kPi;
using KUtils::Vector;
using CameraPtr = std::unique_ptr<MesherCamera>;

/// The parameters that an object has; all others are missing.
using Values = std::map<std::string_view, float>;

inline constexpr Class_ID kPlainClass{0x1001, 0};
inline constexpr Class_ID kLensClass{0x405e3fee, 0x4f6513be};
inline constexpr Class_ID kDomeClass{0x1d04418d, 0x4e486c84};
inline constexpr Class_ID kStereoClass{0x778103a1, 0x3b985164};

template <class Base>
class WithParams : public Base {
public:
    WithParams(Class_ID classId, const Values& values) : classId_(classId)
    {
        std::vector<ParamDef> definitions;
        // IDs follow the alphabetical order of the map, not the order in which a test writes the
        // values. The names must be string literals, because only the start of each is passed on.
        for (const auto& [name, value] : values)
            definitions.push_back({ParamID(definitions.size()), name.data(), ParamType::Float, {.f = value}});
        // A list, because adding a layout must not move the earlier ones, whose addresses have
        // been given to blocks.
        static std::list<ParamBlockDesc2> layouts; // They outlive their blocks.
        layouts.emplace_back(BlockID(0), definitions.data(), int(definitions.size()));
        // The block arrives in block_ through SetReference. During construction a virtual call
        // reaches this class's own override, so it works before the derived object exists.
        this->ReplaceReference(0, CreateParameterBlock2(&layouts.back(), this));
    }

    Class_ID ClassID() override { return classId_; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return block_; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return block_; }

private:
    void SetReference(int, ReferenceTarget* target) override { block_ = static_cast<IParamBlock2*>(target); }

    Class_ID classId_;
    IParamBlock2* block_ = nullptr;
};

struct SceneCamera final : WithParams<CameraObject> {
    using WithParams::WithParams;

    // The angle is in radians and grows with each tick, so a test can tell at what time the camera
    // was read. The validity interval is left as it is.
    float GetFOV(TimeValue t, Interval&) override { return fov + fovPerTick * float(t); }
    bool IsOrtho() override { return ortho; }

    float fov = 1.0f;
    float fovPerTick = 0.0f;
    bool ortho = false;
};

struct SceneViewport final : Viewport, ExtendedViewport {
    bool IsAlive() const override { return alive; }
    bool IsPerspective() const override { return perspective; }
    float GetFOV() const override { return fov; }
    float GetFocalDistance() const override { return 200.0f; }
    float GetScale() const override { return scale; }
    // The pose places the view in the world, like a node's matrix; the host asks for the opposite
    // direction.
    Matrix3 GetWorldToView() const override { return Inverse(pose); }
    const ExtendedViewport* GetExtended() const override { return this; }
    float GetZoom() const override { return 3.0f; }

    Matrix3 pose;
    float fov = 1.0f;
    float scale = 2.0f;
    bool alive = false;
    bool perspective = true;
};

// The tolerance is inclusive, so 0 demands equality, and a result that is not a number fails
// because its comparison is false.
inline testing::AssertionResult isNear(const Vector& actual, const Vector& expected, float tolerance)
{
    if ((actual - expected).length() <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.x << ", " << actual.y << ", " << actual.z << " is not " << expected.x
                                       << ", " << expected.y << ", " << expected.z;
}

/// Starts with a 640 x 480 image, a camera that is moved, turned and rolled, and a sheared, unevenly scaled mesh.
class CameraScene : public testing::Test {
protected:
    CameraScene()
    {
        SetRenderSetup({640, 480, 1.0f});
        mesher.meshTransform =
            RotAngleAxisMatrix({1, 2, 3}, 0.4f) * ScaleMatrix({2, 0.5f, 1.5f}) * TransMatrix({5, -7, 3});
    }

    /// At that height above the origin, looking along +Y and `pitch` below the horizon; mesh space is world space.
    void lookOverTheSea(float height, float pitch)
    {
        // An unturned camera looks down along -Z. A pitch of 0 turns it a quarter up to the
        // horizon, a pitch of kHalfPi leaves it looking straight down, and a negative pitch looks
        // above the horizon.
        pose = RotAngleAxisMatrix({1, 0, 0}, kHalfPi - pitch) * TransMatrix({0, 0, height});
        mesher.meshTransform = {};
    }

    void useCamera(Object* object)
    {
        node = GetCOREInterface()->CreateObjectNode(object);
        // The node gets the pose as it is now, so a test must set the pose first or pass it to the
        // node again.
        node->SetNodeTM(0, pose);
    }

    // Returns the camera so that a test can still change it, for instance to make it orthographic,
    // before calling create.
    SceneCamera& useCamera(Class_ID classId, float fov, const Values& values = {})
    {
        auto* camera = new SceneCamera(classId, values);
        camera->fov = fov;
        useCamera(camera);
        return *camera;
    }

    static void useRenderer(const Values& values)
    {
        GetCOREInterface()->AssignCurrentRenderer(new WithParams<Renderer>({0x1002, 0}, values));
    }

    CameraPtr create(TimeValue t = 0)
    {
        return CameraPtr(plugin.bridge().createOceanCameraForKrael(node, viewport, t, &mesher, keepOutputSize,
                                                                   useRendererOutputSize));
    }

    CameraPtr create(Class_ID classId, int rendererType, float fov, const Values& values = {})
    {
        useCamera(classId, fov, values);
        // Replaces the renderer with one that has this single parameter, so values from an earlier
        // useRenderer are gone.
        useRenderer({{"camera_type", float(rendererType)}});
        return create();
    }

    /// The mesh-space point that lies so far to the right of the camera, above it and ahead of it.
    Vector pointAt(float right, float up, float ahead) const
    {
        // The camera looks along its own -Z, hence the sign. With lookOverTheSea(50, 0), the point
        // 10 ahead is (0, 10, 50).
        return toVector(Point3(right, up, -ahead) * pose * mesher.meshTransform);
    }

    /// The unit direction of a pixel, as right, up and ahead.
    Vector lookOf(const MesherCamera& camera, float x, float y) const
    {
        // A direction must ignore the translation, so it goes through VectorTransform. Undoing the
        // scaled mesh transform changes its length, so it is normalized afterwards.
        const Point3 local = Inverse(pose * mesher.meshTransform).VectorTransform(toPoint3(camera.screenToWorld(x, y)));
        return normalize(Vector(local.x, local.y, -local.z));
    }

    static Vector pixelOf(const MesherCamera& camera, const Vector& point)
    {
        // Drops the depth, so that just the pixel position is compared.
        return mulPerAxis(camera.worldToScreen(point), {1, 1, 0});
    }

    // The order of these members matters, since they are destroyed in reverse. The folder must
    // exist before the variable that names it, the variable must be set before the plugin is
    // loaded, and the plugin must be gone before the leak check ends.
    TestSupport::TempDir dir;
    TestSupport::ScopedVariable systemDrive{"SystemDrive", dir.file(".")};
    TestSupport::LeakCheck leaks;
    MainPlugin::Plugin plugin{{.parameterLogPath = dir.file("parameters.log"), .interactive = false}};

    Matrix3 pose = RotAngleAxisMatrix({1, 0.3f, 0.2f}, 0.9f) * TransMatrix({20, -30, 50});
    HostOceanMesher mesher;
    INode* node = nullptr;
    Viewport* viewport = nullptr;
    bool keepOutputSize = true;
    bool useRendererOutputSize = false;
};

} // namespace CameraTest
