#pragma once

#include "maxsdk/matrix3.h"

/// What only some viewports can tell.
class ExtendedViewport {
public:
    virtual ~ExtendedViewport() = default;

    virtual float GetZoom() const = 0;
};

/// One of the application's views of the scene. It looks along the negative z axis of view space, with y up.
class Viewport {
public:
    virtual ~Viewport() = default;

    virtual bool IsAlive() const = 0;
    virtual bool IsPerspective() const = 0;

    /// Horizontal, in radians.
    virtual float GetFOV() const = 0;
    virtual float GetFocalDistance() const = 0;

    /// The reciprocal of the zoom.
    virtual float GetScale() const = 0;
    virtual Matrix3 GetWorldToView() const = 0;

    /// May be null. Only a viewport that is alive may be asked.
    virtual const ExtendedViewport* GetExtended() const = 0;
};
