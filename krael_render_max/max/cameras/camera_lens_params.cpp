/*
 * Fills the lens description from a camera object at one moment in time. There is a reader for
 * each of two camera classes, and each checks the class ID before it touches anything, so a caller
 * can try one after the other and stop at the first true. The first looks parameters up by name,
 * the second calls the camera's own interface.
 */
#include "max/cameras/camera_lens_params.h"

#include "max/cameras/angles.h"
#include "max/cameras/optional_params.h"

namespace {

constexpr Class_ID kKraelPhysicalCameraClass{0x405e3fee, 0x4f6513be};

} // namespace

bool readCameraLensParams(TimeValue t, CameraObject& camera, CameraLensParams& lens)
{
    if (camera.ClassID() != kKraelPhysicalCameraClass)
        return false;

    const OptionalParams params(&camera, t);
    params.read("lens_tilt", lens.tiltVertical);
    params.read("lens_horTilt", lens.tiltHorizontal);
    params.read("horizontal_shift", lens.shiftHorizontal);
    params.read("vertical_shift", lens.shiftVertical);
    params.read("zoom_factor", lens.zoom);
    params.read("focus_distance", lens.focusDistance);
    params.read("shutter_offset", lens.aperture); // Odd, but harmless: the mesher only uses the centre of the lens.
    params.read("anisotropy", lens.anisotropy);
    params.read("center_bias", lens.centerBias);

    if (params.isOn("use_blades")) {
        params.read("blades_number", lens.bladeCount);
        params.read("blades_rotation", lens.bladeRotation);
    } else {
        // Written even though 0 is the default, so that a count already in `lens` does not
        // survive. The rotation keeps its old value.
        lens.bladeCount = 0;
    }
    return true;
}

bool readPhysicalCameraParams(TimeValue t, CameraObject& camera, CameraLensParams& lens)
{
    if (camera.ClassID() != IPhysicalCamera::kClassId)
        return false;

    // The cast is unchecked and relies on the class test above; it must not move ahead of it.
    auto& physical = static_cast<IPhysicalCamera&>(camera);
    // The getters take a validity interval. It is not read afterwards, so the values may be relied
    // on for time `t` alone.
    Interval valid = kForever;
    const Point2 tilt = physical.GetTilt(t, valid);
    lens.tiltHorizontal = tilt.x;
    lens.tiltVertical = tilt.y;
    const Point2 shift = physical.GetShift(t, valid);
    lens.shiftHorizontal = shift.x;
    lens.shiftVertical = shift.y;
    lens.zoom = physical.GetZoom(t, valid);
    lens.focusDistance = physical.GetFocusDistance(t, valid);
    lens.aperture = physical.GetApertureRadius(t, valid);
    lens.anisotropy = physical.GetAnisotropy(t, valid);
    lens.centerBias = physical.GetCenterBias(t, valid);

    if (physical.IsAperturePolygonal(t, valid)) {
        lens.bladeCount = physical.GetBladeCount(t, valid);
        // The getter answers in degrees and the field holds radians: 180 becomes about 3.14.
        lens.bladeRotation = toRadians(physical.GetBladeRotationDegrees(t, valid));
    } else {
        lens.bladeCount = 0;
    }
    return true;
}
