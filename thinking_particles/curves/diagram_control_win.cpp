/*
 * Connects a Diagram to its window: it turns pixels into view coordinates and back, finds the
 * point under the mouse, and keeps the hot point and the selection in step with the points.
 * Changes end in refresh, which lets one form of the curve follow the other through updateValues,
 * then repaints and updates the range edits. The sorting of spline keys happens inside that step,
 * so an index held across a refresh may afterwards belong to another key. The parent learns of
 * changes through notifications.
 */
#include "thinking_particles/curves/diagram_control.h"

#include "kutils/numeric.h"

#include <new>
#include <numeric>

namespace CDRUtils {

CIWnd* createDiagramControl()
{
    return new (std::nothrow) CDiagramControl;
}

CDiagramControl::CDiagramControl()
{
    // toView and getPointPos scale between pixels and view coordinates without flipping y, which
    // fits a canvas that has YUp set.
    canvasFlags.set({CanvasFlag::YUp, CanvasFlag::Normalized});
}

void CDiagramControl::onNcCreate(const CREATESTRUCTW& creation)
{
    addWindowStyle(false, WS_BORDER);
    addWindowStyle(true, WS_EX_CLIENTEDGE);
    diagram_.setFlags(KUtils::Flags<DiagramFlag>::fromBits(LOWORD(creation.style)));
    // Set once from the window style. readDiagram carries it over to a loaded curve, since the
    // file does not hold it.
    diagram_.bezier.constrained = !diagram_.isSpline() && !diagram_.has(DiagramFlag::Unordered);
}

Vec2f CDiagramControl::toView(POINT point) const
{
    // The lower bound of 1 avoids a division by zero while the window has no width or height.
    return {float(point.x) / float(std::max(width(), 1)), float(point.y) / float(std::max(height(), 1))};
}

POINT CDiagramControl::getPointPos(int index) const
{
    // A deep zoom puts points arbitrarily far out; this keeps differences of positions within an int.
    const auto pixel = [](float coordinate, int length) {
        // Two clamped positions differ by at most 2,000,000,000, below the int limit of
        // 2,147,483,647.
        return int(KUtils::clampSafe(coordinate * float(length), -1e9f, 1e9f));
    };
    const Vec2f position = diagram_.position(index);
    return {pixel(position.x, width()), pixel(position.y, height())};
}

bool CDiagramControl::isPointShown(int index) const
{
    // With knot 4 hot, points 3, 4 and 5 are shown; of the other points only the knots are.
    return diagram_.isSpline() || Bezier::isKnot(index) ||
           (hotPoint() != kNoPoint && Bezier::knotOf(index) == Bezier::knotOf(hotPoint()));
}

int CDiagramControl::hitTest(POINT point) const
{
    // A mark size of 7 gives a reach of 3, so a point is hit within a square of 7 by 7 pixels.
    // Where marks overlap the lowest index wins, and handles that are not shown cannot be hit.
    const int reach = markSize() / 2;
    for (int index = 0; index < getPointCount(); ++index) {
        const POINT position = getPointPos(index);
        if (isPointShown(index) && std::abs(position.x - point.x) <= reach && std::abs(position.y - point.y) <= reach)
            return index;
    }
    return kNoPoint;
}

void CDiagramControl::setAxisRange(Axis axis, AxisRange range, bool notify, Follow direction)
{
    diagram_.view(axis).setRange(range);
    // The parameter hides the notify method in this scope, so the message goes out through
    // notifyView.
    if (notify)
        notifyView(axis == Axis::X ? ViewChange::X : ViewChange::Y);
    refresh(direction);
}

void CDiagramControl::setHighlightRange(AxisRange range)
{
    highlight_ = range;
    invalidate();
}

void CDiagramControl::fitInView()
{
    diagram_.fitView();
    notifyView({ViewChange::X, ViewChange::Y});
    refresh(Follow::CurveFollowsValues);
}

void CDiagramControl::setPointCount(int count)
{
    diagram_.setCount(count);
    clearSelection();
    if (hotPoint() >= getPointCount())
        setHotPoint(kNoPoint);
}

void CDiagramControl::setPoint(int index, Vec2f value, bool recompute)
{
    // An index out of range stores nothing, but a requested recomputation still takes place.
    if (index >= 0 && index < getPointCount())
        diagram_.values[index] = value;
    if (recompute)
        updateValues(Follow::CurveFollowsValues);
}

void CDiagramControl::updateValues(Follow direction)
{
    CdrArray<int> formerIndices;
    // Sorting must come before the follow, because the curve takes its keys in the order of the
    // values. Without sorting formerIndices stays empty and the loop below reports nothing.
    if (direction == Follow::CurveFollowsValues && diagram_.isSpline() && !diagram_.has(DiagramFlag::Unordered))
        sortKeys(formerIndices);

    diagram_.follow(direction);
    if (hotPoint() >= getPointCount())
        setHotPoint(kNoPoint);
    for (int index = 0; index < formerIndices.count(); ++index) {
        if (formerIndices[index] != index)
            notify(PointNotification::PointMoved, index);
    }
}

/// The selection and the hot point stay with their keys.
void CDiagramControl::sortKeys(CdrArray<int>& formerIndices)
{
    // Without memory for the former indices the keys stay unsorted, as their moves could not be
    // reported.
    if (!formerIndices.setSize(getPointCount()))
        return;
    std::iota(formerIndices.begin(), formerIndices.end(), 0);

    const auto xOf = [&](int index) { return diagram_.view(Axis::X).toView(diagram_.values[index].x); };
    for (int early = 0; early < getPointCount(); ++early) {
        for (int late = early + 1; late < getPointCount(); ++late) {
            // Equal positions, or one that is NaN, count as in order. Keys at x = 3, 1, 2 become
            // 1, 3, 2 and then 1, 2, 3, with former indices 1, 2, 0, so all three are reported as
            // moved.
            if (!(xOf(early) > xOf(late)))
                continue;
            std::swap(diagram_.values[early], diagram_.values[late]);
            std::swap(formerIndices[early], formerIndices[late]);
            swapSelection(early, late);
            // The sum picks the other index of the pair: with early 1 and late 3, a hot point of 1
            // becomes 3.
            if (hotPoint() == early || hotPoint() == late)
                setHotPoint(early + late - hotPoint());
        }
    }
}

void CDiagramControl::refresh(Follow direction)
{
    updateValues(direction);
    invalidate();
    updateRangeEdits();
}

void CDiagramControl::addPoint(POINT point, bool onCurve)
{
    const int added = diagram_.insert(toView(point), onCurve);
    if (added < 0)
        return;

    clearSelection();
    select(added);
    notify(PointNotification::PointAdded, added);
    setHotPoint(added);
    refresh(diagram_.isSpline() ? Follow::CurveFollowsValues : Follow::ValuesFollowCurve);
}

int CDiagramControl::markCount() const
{
    return diagram_.isSpline() ? getPointCount() : getPointCount() / Bezier::kPointsPerKnot;
}

int CDiagramControl::selectedMarkCount() const
{
    int selected = 0;
    for (int index = 0; index < getPointCount(); ++index)
        selected += isSelected(index) && (diagram_.isSpline() || Bezier::isKnot(index));
    return selected;
}

/// A deletion that removes nothing would still be a step, with an empty name, in the rollout's undo list.
bool CDiagramControl::canDeleteSelected() const
{
    return selectedMarkCount() > 0 && markCount() >= 2;
}

void CDiagramControl::deleteSelected()
{
    if (!canDeleteSelected())
        return;
    const int pointsEach = diagram_.isSpline() ? 1 : Bezier::kPointsPerKnot;

    notify(PointNotification::DragBegins, hotPoint());
    // Going down keeps the lower indices, and so their selection, valid after each removal,
    // because Diagram::remove does not touch the selection. The count is tested again each time:
    // with three keys all selected, 2 and 1 go and key 0 stays.
    for (int index = getPointCount() - 1; index >= 0 && getPointCount() >= 2 * pointsEach; --index) {
        if (isSelected(index) && (diagram_.isSpline() || Bezier::isKnot(index))) {
            diagram_.remove(index);
            notify(PointNotification::PointDeleted, index);
        }
    }
    clearSelection();
    notify(PointNotification::DragEnds, hotPoint());
    setHotPoint(kNoPoint);
    refresh(Follow::CurveFollowsValues);
}

} // namespace CDRUtils
