#pragma once

#include "maxsdk/param_map.h"

class ReferenceTarget;

/// A plug-in's own share of a rollout's dialog procedure. Windows only.
class ParamMap2UserDlgProc {
public:
    virtual ~ParamMap2UserDlgProc() = default;

    /// Sees every message of the dialog, after the map has.
    virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    /// The map has no further use for the procedure.
    virtual void DeleteThis() = 0;
    /// The map now serves another object.
    virtual void SetThing(ReferenceTarget* /*object*/) {}
    /// The parameters or the time have changed. 3ds Max has the form with the validity in the earlier slot; its
    /// compiler puts the overloads of one name together in reverse order of declaration, hence this order.
    virtual void Update(TimeValue /*t*/) {}
    virtual int Update(TimeValue /*t*/, Interval& /*validity*/, IParamMap2* /*map*/) { return 0; }
    /// The map now shows another parameter block.
    virtual void SetParamBlock(IParamBlock2* /*block*/) {}
};
