#pragma once

#include "maxsdk/object.h"

/// A camera looks along the negative z axis of its node, with y up.
class CameraObject : public Object {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Camera; }

    /// Horizontal, in radians. Like all camera queries, it narrows `valid` to the times for which the answer holds.
    virtual float GetFOV(TimeValue t, Interval& valid) = 0;
    virtual bool IsOrtho() = 0;
};

/// The application's own camera with a lens. Every object of class `kClassId` is one.
class IPhysicalCamera : public CameraObject {
public:
    static constexpr Class_ID kClassId{0x46697218, 0x28e8008d};

    Class_ID ClassID() final { return kClassId; }

    /// Both are horizontal, then vertical.
    virtual Point2 GetTilt(TimeValue t, Interval& valid) = 0;
    virtual Point2 GetShift(TimeValue t, Interval& valid) = 0;

    virtual float GetZoom(TimeValue t, Interval& valid) = 0;
    virtual float GetFocusDistance(TimeValue t, Interval& valid) = 0;
    virtual float GetApertureRadius(TimeValue t, Interval& valid) = 0;
    virtual float GetAnisotropy(TimeValue t, Interval& valid) = 0;
    virtual float GetCenterBias(TimeValue t, Interval& valid) = 0;

    /// The blades only count for a polygonal aperture.
    virtual bool IsAperturePolygonal(TimeValue t, Interval& valid) = 0;
    virtual int GetBladeCount(TimeValue t, Interval& valid) = 0;
    virtual float GetBladeRotationDegrees(TimeValue t, Interval& valid) = 0;
};
