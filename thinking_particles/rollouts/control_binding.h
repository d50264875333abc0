#pragma once

#include "maxsdk/param_block.h"
#include "thinking_particles/curves/diagram_control.h"
#include "thinking_particles/curves/gradient_control.h"

#include <array>

namespace CDRUtils {

/// Ties one custom control of a rollout to table parameters, with one row for each of its points.
///
/// A curve editor keeps (x, y, 0) in the table `parameter`; with split storage x, y and a key type in three consecutive
/// tables. A gradient keeps positions and colours in two consecutive tables, and with split storage key types in a
/// third.
struct ControlBinding {
    static constexpr ParamID kUnbound = -1;

    CIWnd* control = nullptr;
    int controlId = 0;
    ParamID parameter = kUnbound;
    ParamID coordinateParameter = kUnbound; ///< This and the next float parameter mirror the hot point.
    bool splitStorage = false;
    std::array<int, 8> linkedControls{}; ///< Share the x range and are stored together; 0 ends the list.

    bool isBound() const { return parameter != kUnbound; }
    MultiPoint* points() const { return dynamic_cast<MultiPoint*>(control); }
    CDiagramControl* editor() const { return dynamic_cast<CDiagramControl*>(control); }
    GradientControl* gradient() const { return dynamic_cast<GradientControl*>(control); }

    /// Fills the control from the tables.
    void load(const IParamBlock2& block, TimeValue t) const;

    /// Writes every point at time 0. With `resize` the tables start afresh, without animation.
    void storeControlPoints(IParamBlock2& block, bool resize) const;

    /// These three take a Bezier knot together with its handles.
    void storeControlPoint(IParamBlock2& block, int index, TimeValue t) const;
    void insertPoint(IParamBlock2& block, int index, TimeValue t) const;
    void deletePoint(IParamBlock2& block, int index) const;

private:
    struct Rows {
        int first;
        int count;
    };

    Rows rowsOf(int index) const;
    int tableCount() const;
    void addRows(IParamBlock2& block, Rows rows) const;
    void storeRow(IParamBlock2& block, int row, TimeValue t) const;
};

} // namespace CDRUtils
