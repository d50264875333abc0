/*
 * Builds the mesher's camera from a camera node or a viewport. Either source is first reduced to a
 * SceneView, so that the later steps need not know which it was. The renderer's overrides then
 * change the output size and the field of view, and the result becomes MesherCameraParams, which
 * the stereo settings may widen. Last, a kind is chosen, views without an extent are turned away,
 * and the matching camera is created. The lens travels beside the params until that last step,
 * because stereo may still change its focus distance.
 */
#include "max/cameras/ocean_camera.h"

#include "max/cameras/angles.h"
#include "max/cameras/mesher_camera_default.h"
#include "max/cameras/mesher_camera_physical.h"
#include "max/cameras/optional_params.h"
#include "max/cameras/renderer_camera.h"
#include "max/cameras/stereo_settings.h"
#include "max/conversions.h"
#include "max/main_plugin/host_ocean_mesher.h"
#include "maxsdk/core.h"
#include "maxsdk/render_setup.h"
#include "maxsdk/viewport.h"

namespace {

constexpr Class_ID kDomeCameraClass{0x1d04418d, 0x4e486c84};
// World units across an orthographic viewport at zoom 1; a zoom of 0.5 shows 200.
constexpr float kViewportWidthAtUnitZoom = 400.0f;
constexpr float kReducedWidth = 100.0f;

enum class MesherCameraKind { Default, Physical, Orthographic, RendererType, Dome };

/// What a camera node or a viewport says about the view.
struct SceneView {
    CameraObject* camera = nullptr; ///< Null for a viewport.
    Matrix3 cameraToWorld;
    float fov = 0.0f;
    CameraLensParams lens;
    bool hasPhysicalLens = false;
    bool isOrthographic = false;
    std::optional<float> orthographicWidth; ///< Only a viewport has one.
};

// Looks through modifiers to the base object, and checks its superclass before the cast. A node
// that holds anything but a camera gives no view.
std::optional<SceneView> readCameraNode(INode& node, TimeValue t)
{
    Object* object = node.GetObjectRef() ? node.GetObjectRef()->FindBaseObject() : nullptr;
    if (!object || object->SuperClassID() != SClass_ID::Camera)
        return std::nullopt;

    SceneView view;
    view.camera = static_cast<CameraObject*>(object);
    // GetFOV() needs an interval to work on, but its result is not used here.
    Interval valid(0, 0);
    view.fov = view.camera->GetFOV(t, valid);
    // The second reader runs only when the first finds nothing, so the first has precedence.
    view.hasPhysicalLens =
        readCameraLensParams(t, *view.camera, view.lens) || readPhysicalCameraParams(t, *view.camera, view.lens);
    view.isOrthographic = view.camera->IsOrtho();
    view.cameraToWorld = node.GetNodeTM(t);
    return view;
}

SceneView readViewport(const Viewport& viewport)
{
    SceneView view;
    view.fov = viewport.GetFOV();
    const ExtendedViewport* extended = viewport.IsAlive() ? viewport.GetExtended() : nullptr;
    // Without an extended viewport the zoom is the reciprocal of the scale: a scale of 4 gives
    // 0.25.
    view.lens.zoom = extended ? extended->GetZoom() : 1.0f / viewport.GetScale();
    view.lens.focusDistance = viewport.GetFocalDistance();
    view.isOrthographic = !viewport.IsPerspective();
    if (view.isOrthographic)
        view.orthographicWidth = view.lens.zoom * kViewportWidthAtUnitZoom;
    // The viewport gives the opposite direction to a node's matrix, so it is inverted to fit
    // SceneView.
    view.cameraToWorld = Inverse(viewport.GetWorldToView());
    return view;
}

void applyOutputOverrides(const OptionalParams& renderer, bool useRendererOutputSize, SceneView& view,
                          RendParams& output)
{
    // Both sizes are read into locals, so that a renderer with only one of them changes nothing.
    // followsMax starts as true, which keeps the size of 3ds Max when that parameter is missing.
    int width = 0, height = 0;
    bool followsMax = true;
    if (useRendererOutputSize && renderer.read("output_width", width) && renderer.read("output_height", height) &&
        renderer.read("output_getsetsfrommax", followsMax) && !followsMax) {
        output.width = width;
        output.height = height;
    }

    float degrees = 0.0f;
    if (renderer.isOn("camera_overrideFOV") && renderer.read("camera_fov", degrees)) {
        const float fov = toRadians(degrees);
        // Must come before view.fov is replaced, as it needs the old angle. Keeping angle times
        // distance constant roughly keeps the width in focus: 100 units at 0.8 radians become 200
        // at 0.4.
        if (!view.camera)
            view.lens.focusDistance = view.lens.focusDistance * view.fov / fov;
        view.fov = fov;
    }
}

// The order matters: the vertical field of view is derived from width and height, and the
// mesh-space axes from the mesh transform, so those are set first.
MesherCameraParams makeParams(const SceneView& view, const RendParams& output, const HostOceanMesher& mesher)
{
    const KUtils::Transform camera = toTransform(view.cameraToWorld);
    MesherCameraParams params;
    params.width = output.width;
    params.height = output.height;
    params.pixelAspect = output.pixelAspect;
    params.setFieldOfViewKeepAspect(view.fov);
    params.setMeshTransform(toTransform(mesher.meshTransform));
    // A 3ds Max camera looks along its own negative z axis, hence the sign of the third axis.
    params.setTransform(camera.offset, -camera.m[2], camera.m[1], camera.m[0]);
    return params;
}

// The order of the tests is the precedence. An orthographic view and a dome camera ignore the
// renderer's type, whereas that type replaces a physical lens, whose tilt and shift then have no
// effect.
MesherCameraKind chooseKind(const SceneView& view, RendererCameraType rendererType)
{
    if (view.isOrthographic)
        return MesherCameraKind::Orthographic;
    if (view.camera && view.camera->ClassID() == kDomeCameraClass)
        return MesherCameraKind::Dome;
    if (rendererType != RendererCameraType::None)
        return MesherCameraKind::RendererType;
    return view.hasPhysicalLens ? MesherCameraKind::Physical : MesherCameraKind::Default;
}

/// False when all pixels would look the same way, so that no point has a pixel. The dome has its own answer for that,
/// and the renderer's domes see half of all directions whatever the camera's field of view.
bool spansAnImage(MesherCameraKind kind, RendererCameraType rendererType, const SceneView& view, float fov)
{
    const bool rendererDome =
        kind == MesherCameraKind::RendererType &&
        (rendererType == RendererCameraType::SquareDome || rendererType == RendererCameraType::LargeDome);
    if (kind == MesherCameraKind::Dome || rendererDome || view.orthographicWidth)
        return true;
    // A zoom of 0 would shrink the image plane to a point; isnormal() also turns away infinity and
    // NaN.
    if (kind == MesherCameraKind::Physical && !std::isnormal(view.lens.zoom))
        return false;
    // A field of view that is NaN fails this comparison too.
    return fov > kMinFieldOfView;
}

std::unique_ptr<MesherCamera> createDome(const SceneView& view, const MesherCameraParams& params, int verticalAxis)
{
    const OptionalParams camera(view.camera);
    // flip_y is read only if the camera has flip_x; otherwise both stay off.
    MesherCameraKraelDome::Flip flip{};
    if (camera.read("flip_x", flip.x))
        camera.read("flip_y", flip.y);

    // Built on the stack first, because the dome itself must tell whether its pixels meet the
    // plane at height 0 without a gap. Only a suitable one is copied to the heap.
    const MesherCameraKraelDome dome(params, flip);
    if (dome.hasContiguousPlaneHits(verticalAxis, 0.0f))
        return tryCreate<MesherCameraKraelDome>(dome);

    // The replacement spans almost a half turn, so the size grows as the camera's own field
    // shrinks. The factor 2 doubles the pixels per radian: 640 pixels over a quarter turn become
    // about 2560.
    const float scale = 2.0f * KUtils::kAlmostPi / view.fov;
    return createDownwardDome(params, float(params.width) * scale, float(params.height) * scale, flip);
}

std::unique_ptr<MesherCamera> createMesherCameraForType(RendererCameraType rendererType, const SceneView& view,
                                                        const MesherCameraParams& params, const HostOceanMesher& mesher)
{
    const MesherCameraKind kind = chooseKind(view, rendererType);
    if (!spansAnImage(kind, rendererType, view, params.fovHorizontal))
        return nullptr;

    switch (kind) {
    case MesherCameraKind::Default:
        return tryCreate<MesherCameraDefault>(params);
    case MesherCameraKind::Physical:
        return tryCreate<MesherCameraPhysical>(params, view.lens);
    case MesherCameraKind::Dome:
        return createDome(view, params, mesher.verticalAxis);
    case MesherCameraKind::Orthographic:
        // An orthographic camera node has no width here, so it is derived from the field of view
        // and the focus distance.
        return createRendererCamera(RendererCameraType::Orthographic, params, view.lens, view.orthographicWidth,
                                    mesher);
    case MesherCameraKind::RendererType:
        // The width is empty in this case, since a viewport that has one was already taken as
        // orthographic.
        return createRendererCamera(rendererType, params, view.lens, view.orthographicWidth, mesher);
    }
    return nullptr;
}

} // namespace

std::unique_ptr<MesherCamera> createOceanCamera(INode* cameraNode, const Viewport* viewport, TimeValue t,
                                                const HostOceanMesher& mesher, OceanCameraSize size)
{
    // A node takes precedence, and one that is not a camera gives null even if there is a
    // viewport.
    std::optional<SceneView> view;
    if (cameraNode)
        view = readCameraNode(*cameraNode, t);
    else if (viewport)
        view = readViewport(*viewport);
    if (!view)
        return nullptr;

    const OptionalParams renderer(GetCOREInterface()->GetCurrentRenderer());
    RendParams output = GetRenderSetup();
    applyOutputOverrides(renderer, size.useRendererOutputSize, *view, output);
    // Tested after the overrides, which may bring in a size of 0. Both the proportions of the
    // field of view and the reduction below divide by these sizes.
    if (output.width < 1 || output.height < 1)
        return nullptr;

    MesherCameraParams params = makeParams(*view, output, mesher);
    // May change the focus distance, so it comes before the lens is used to create a camera.
    params.applyStereo(findStereoSettings(), view->lens.focusDistance);
    // Done after the fields of view are set, so that they keep the proportions of the full image.
    // 1920 by 1080 becomes 100 by 56, as 56.25 is truncated.
    if (!size.keepOutputSize)
        params.setSize(kReducedWidth, float(params.height) / float(params.width) * kReducedWidth);

    // Stays None when the renderer has no such parameter, which leaves the choice to the camera.
    RendererCameraType rendererType = RendererCameraType::None;
    renderer.read("camera_type", rendererType);
    return createMesherCameraForType(rendererType, *view, params, mesher);
}
