#pragma once

#include "maxsdk/color.h"
#include "maxsdk/reference.h"

class ShadeContext;
class Texmap;

/// What materials and texture maps have in common.
class MtlBase : public ReferenceTarget {
public:
    /// Loads whatever files are needed to render time `t`.
    virtual void LoadMapFiles(TimeValue /*t*/) {}

    /// Caches the values for time `t` and narrows `validity` to the times for which they hold.
    virtual void Update(TimeValue /*t*/, Interval& /*validity*/) {}

    virtual int NumSubTexmaps() { return 0; }

    /// May be null.
    virtual Texmap* GetSubTexmap(int /*index*/) { return nullptr; }
};

/// A surface material. Renderers reach its shading through `GetInterface`.
class Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Material; }
};

class Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Texmap; }

    /// Called by many render threads at once, after `Update`.
    virtual AColor EvalColor(ShadeContext& context) = 0;
};
