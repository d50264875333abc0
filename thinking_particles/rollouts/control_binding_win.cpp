/*
 * Copies points between a custom control and the parameter block's tables, where one row number
 * stands for the same point in the control and in each of its tables. load goes from the tables to
 * the control. Edits of a single point go back through rowsOf, which widens an index to the rows
 * that are stored together. Inserting and deleting must treat all the tables alike, or their rows
 * would no longer match.
 */
#include "thinking_particles/rollouts/control_binding.h"

namespace CDRUtils {
namespace {

/// The only key type that the editors make.
constexpr int kKeyType = 3;

} // namespace

void ControlBinding::load(const IParamBlock2& block, TimeValue t) const
{
    const int count = block.Count(parameter);
    if (CDiagramControl* const curve = editor()) {
        if (curve->getPointCount() != count)
            curve->setPointCount(count);
        for (int row = 0; row < count; ++row) {
            const Point3 point =
                splitStorage ? Point3(block.GetFloat(parameter, t, row), block.GetFloat(parameter + 1, t, row), 0)
                             : block.GetPoint3(parameter, t, row);
            curve->setPoint(row, {point.x, point.y}, false);
        }
        // Refreshing waits until all the rows are in, so the curve is not worked out from a mix of
        // old and new points.
        curve->refresh(Follow::CurveFollowsValues);
    } else if (GradientControl* const keys = gradient()) {
        if (keys->getPointCount() != count)
            keys->setKeyCount(count);
        for (int row = 0; row < count; ++row) {
            const Point3 color = block.GetPoint3(parameter + 1, t, row);
            keys->setKey(row, {block.GetFloat(parameter, t, row), {color.x, color.y, color.z}});
        }
        keys->rebuild();
    }
}

void ControlBinding::storeControlPoints(IParamBlock2& block, bool resize) const
{
    // Linked controls come here too, and they may have no table.
    if (!isBound() || !(editor() || gradient()))
        return;

    const int count = points()->getPointCount();
    if (resize) {
        // Emptying the tables drops the old rows, and addRows then makes exactly one for each
        // point. Without `resize` the tables must already have that many.
        for (int table = 0; table < tableCount(); ++table)
            block.SetCount(parameter + table, 0);
        addRows(block, {0, count});
    }
    for (int row = 0; row < count; ++row)
        storeRow(block, row, 0);
}

void ControlBinding::storeControlPoint(IParamBlock2& block, int index, TimeValue t) const
{
    const auto [first, count] = rowsOf(index);
    for (int row = first; row < first + count; ++row)
        storeRow(block, row, t);
}

void ControlBinding::insertPoint(IParamBlock2& block, int index, TimeValue t) const
{
    const Rows rows = rowsOf(index);
    addRows(block, rows);
    // The new rows get their first value at time 0, whereas the neighbours below are existing rows
    // and are written at t.
    storeControlPoint(block, index, 0);

    if (rows.count == Bezier::kPointsPerKnot) {
        // The new knot may have shortened the handles that point at it.
        storeRow(block, rows.first - 1, t);
        storeRow(block, rows.first + rows.count, t);
    }
}

void ControlBinding::deletePoint(IParamBlock2& block, int index) const
{
    const auto [first, count] = rowsOf(index);
    for (int table = 0; table < tableCount(); ++table)
        block.Delete(parameter + table, first, count);
}

ControlBinding::Rows ControlBinding::rowsOf(int index) const
{
    // For a Bezier curve the group starts one row before the knot that the index belongs to: with
    // the knot at row 4, it starts at row 3.
    const bool isBezier = editor() && !editor()->diagram().isSpline();
    return isBezier ? Rows{Bezier::knotOf(index) - 1, Bezier::kPointsPerKnot} : Rows{index, 1};
}

int ControlBinding::tableCount() const
{
    if (splitStorage)
        return 3;
    // With 10 as `parameter`, a gradient uses tables 10 and 11, and a curve editor 10 alone.
    return gradient() ? 2 : 1;
}

void ControlBinding::addRows(IParamBlock2& block, Rows rows) const
{
    for (int table = 0; table < tableCount(); ++table)
        block.InsertElements(parameter + table, rows.first, rows.count);
    // storeRow does not write the key type, so new rows must get theirs here.
    for (int row = rows.first; splitStorage && row < rows.first + rows.count; ++row)
        block.SetValue(parameter + 2, 0, kKeyType, row);
}

void ControlBinding::storeRow(IParamBlock2& block, int row, TimeValue t) const
{
    // insertPoint also asks for the rows on both sides of a new knot, and at either end of the
    // curve one of them does not exist.
    if (row < 0 || row >= points()->getPointCount())
        return;

    if (const GradientControl* const keys = gradient()) {
        const auto [position, color] = keys->getKey(row);
        block.SetValue(parameter, t, position, row);
        block.SetValue(parameter + 1, t, Point3(color.r, color.g, color.b), row);
        return;
    }

    const Vec2f value = editor()->diagram().values[row];
    if (!value.isFinite()) // At the very end of a zoom, values can overflow.
        return;
    if (splitStorage) {
        block.SetValue(parameter, t, value.x, row);
        block.SetValue(parameter + 1, t, value.y, row);
    } else {
        block.SetValue(parameter, t, Point3(value.x, value.y, 0.0f), row);
    }
}

} // namespace CDRUtils
