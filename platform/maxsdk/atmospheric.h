#pragma once

#include "maxsdk/color.h"
#include "maxsdk/reference.h"

class ShadeContext;

/// An effect that fills the space between surfaces.
/// A renderer calls `RenderBegin`, then for each frame `Update` and `Shade`, and last `RenderEnd`.
class Atmospheric : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Atmospheric; }

    virtual bool Active(TimeValue /*t*/) { return true; }

    /// Called after the frame's render instances have begun it, before the first ray.
    virtual void Update(TimeValue /*t*/, Interval& /*validity*/) {}

    /// Composites the segment from `p0` to `p1` (internal space) over `color`, the light that enters at `p1`, and
    /// multiplies its transparency into `transparency`. Called by many render threads at once.
    virtual void Shade(ShadeContext& context, const Point3& p0, const Point3& p1, Color& color,
                       Color& transparency) = 0;
};
