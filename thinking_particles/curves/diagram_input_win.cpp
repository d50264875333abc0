// The curve editor's mouse and keyboard.
#include "thinking_particles/curves/diagram_control.h"

#include <algorithm>

namespace CDRUtils {
namespace {

/// Dragging in a strip along the border scales the axis that runs along it.
constexpr int kStripPixels = 18;

// The two factors are reciprocals, 1 / 1.125 being about 0.8888889, so a wheel step in undoes a
// step out.
constexpr float kZoomOutFactor = 1.125f;
constexpr float kZoomInFactor = 0.8888889f;

bool isBetweenStrips(int coordinate, int length)
{
    // For a length of 100 the middle runs from 18 to 81. At 36 pixels or less there is no middle,
    // and everything counts as strip.
    return coordinate >= kStripPixels && coordinate < length - kStripPixels;
}

} // namespace

void CDiagramControl::onLButtonDown(POINT point, WPARAM keys)
{
    // The strips at the left and right run along the y axis and so scale y; those at the top and
    // bottom scale x. A press in a corner scales both. A point that lies in a strip takes the
    // press for itself.
    const bool scalesY = !isBetweenStrips(point.x, width());
    const bool scalesX = !isBetweenStrips(point.y, height());
    if (!(scalesX || scalesY) || hitTest(point) != kNoPoint)
        return MultiPoint::onLButtonDown(point, keys);

    setHotPoint(kNoPoint);
    SetCapture(handle());
    viewDrag_.set(ViewDrag::ScaleX, scalesX);
    viewDrag_.set(ViewDrag::ScaleY, scalesY);
    lastMouse_ = point;
    invalidate();
}

void CDiagramControl::onLButtonDblClk(POINT point, WPARAM)
{
    setHotPoint(hitTest(point));
    if (hotPoint() != kNoPoint)
        editHotPoint();
    else
        addPoint(point, false);
}

void CDiagramControl::onMButtonDown(POINT point, WPARAM keys)
{
    // A scaling drag already under way keeps the mouse, and the middle button is ignored.
    if (!viewDrag_.isEmpty())
        return;
    SetCapture(handle());
    viewDrag_ = ViewDrag::Pan;
    lastMouse_ = point;
    // The Control key is read only at the press and decides for the whole drag whether the points
    // keep their place on the screen. The parent is told before the first value changes.
    if (keys & MK_CONTROL) {
        viewDrag_.set(ViewDrag::ValuesFollow);
        notify(PointNotification::ValuesBeginToFollow);
    }
}

void CDiagramControl::onMButtonUp(POINT, WPARAM)
{
    // Releasing the middle button must not end a scaling drag, which belongs to the left button.
    // The gesture ends before the capture is released, so a handler that ReleaseCapture sets off
    // finds no view drag left.
    if (viewDrag_.has(ViewDrag::Pan)) {
        endGesture();
        ReleaseCapture();
    }
}

void CDiagramControl::endGesture()
{
    // The drag is cleared before the parent is told, so a second call does not send the
    // notification again.
    if (std::exchange(viewDrag_, {}).has(ViewDrag::ValuesFollow))
        notify(PointNotification::ValuesStopFollowing);
    MultiPoint::endGesture();
}

void CDiagramControl::onMouseMove(POINT point, WPARAM keys)
{
    MultiPoint::onMouseMove(point, keys);
    // Updated on every move, also while points are being dragged, so a view drag sees only the
    // latest step and does not jump.
    const POINT previous = std::exchange(lastMouse_, point);
    if (isBusyWithPoints())
        return;

    KUtils::Flags<ViewChange> change;
    change.set(ViewChange::X, dragView(Axis::X, previous.x, point.x, width()));
    change.set(ViewChange::Y, dragView(Axis::Y, previous.y, point.y, height()));
    // Without a view drag dragView changes nothing, and plain mouse moves end here.
    if (change.isEmpty())
        return;

    const bool valuesFollow = viewDrag_.has(ViewDrag::ValuesFollow);
    change.set(ViewChange::ValuesFollow, valuesFollow);
    notifyView(change);
    refresh(valuesFollow ? Follow::ValuesFollowCurve : Follow::CurveFollowsValues);
}

/// Answers whether the axis changed.
bool CDiagramControl::dragView(Axis axis, int from, int to, int length)
{
    AxisView& view = diagram_.view(axis);
    const AxisView before = view;
    // The factor brings the place under the mouse along: going from 100 to 200 gives 0.5, which
    // halves the span. The test on the strips keeps the divisor at 18 or more, and the one on the
    // start keeps the factor above zero.
    if (viewDrag_.has(axis == Axis::X ? ViewDrag::ScaleX : ViewDrag::ScaleY)) {
        if (from > 0 && isBetweenStrips(to, length))
            view.zoom(float(from) / float(to), 0.0f);
    } else if (viewDrag_.has(ViewDrag::Pan)) {
        // The origin moves against the mouse so that the curve moves with it: with a span of 3
        // over 300 pixels, going from 100 to 130 lowers the origin by 0.3. A view that becomes
        // unusable is put back whole.
        view.origin += float(from - to) / float(length) * view.span;
        if (!view.isUsable())
            view = before;
    }
    return view != before;
}

void CDiagramControl::dragHotPoint(POINT target)
{
    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
    if (diagram_.isSpline())
        return dragKeys(toView(target));
    if (hasHotKnot())
        return dragKnots(toView(target));

    // What remains is a single handle, which moves alone through movePoint and not with the
    // selection.
    diagram_.bezier.movePoint(hotPoint(), toView(target));
    refresh(Follow::ValuesFollowCurve);
    notify(PointNotification::PointMoved, hotPoint());
}

void CDiagramControl::dragKeys(Vec2f target)
{
    auto& values = diagram_.values;
    const int hot = hotPoint();
    target = diagram_.toValue(target);
    // An ordered hot key stops at its direct neighbours: between keys at x = 1 and 3, a target of
    // 5 becomes 3.
    if (!diagram_.flags().hasAny({DiagramFlag::DragPastNeighbors, DiagramFlag::Unordered})) {
        target.x = hot > 0 ? std::max(target.x, values[hot - 1].x) : target.x;
        target.x = hot + 1 < values.count() ? std::min(target.x, values[hot + 1].x) : target.x;
    }

    Vec2f move = target - values[hot];
    // Each selected key narrows the one shared move, so the group keeps its shape. With keys at
    // 0.2 and 0.9, a move up by 0.5 is cut to 0.2, where the upper key reaches 1.1.
    for (int index = 0; index < values.count() && diagram_.has(DiagramFlag::HoldYView); ++index) {
        if (isSelected(index))
            move.y = std::clamp(move.y, Diagram::kHeldYRange.low - values[index].y,
                                Diagram::kHeldYRange.high - values[index].y);
    }
    for (int index = 0; index < values.count(); ++index) {
        if (isSelected(index))
            values[index] += move;
    }

    refresh(Follow::CurveFollowsValues);
    // The refresh may have sorted the keys. The selection went along with them, so it gives their
    // new indices, while hot may be out of date by now.
    for (int index = 0; index < values.count(); ++index) {
        if (isSelected(index))
            notify(PointNotification::PointMoved, index);
    }
}

void CDiagramControl::dragKnots(Vec2f target)
{
    Bezier& bezier = diagram_.bezier;
    const auto forEachSelectedKnot = [&](auto visit) {
        for (int knot = 1; knot + 1 < getPointCount(); knot += Bezier::kPointsPerKnot) {
            if (isSelected(knot))
                visit(knot);
        }
    };

    // A neighbour that moves along is no obstacle.
    Vec2f move = target - diagram_.position(hotPoint());
    const int ahead = move.x < 0.0f ? -Bezier::kPointsPerKnot : Bezier::kPointsPerKnot;
    // Every knot with an unselected neighbour ahead may shorten the same move.x, and nothing moves
    // until all have had their turn. The group then moves as one.
    forEachSelectedKnot([&](int knot) {
        if (!isSelected(knot + ahead))
            bezier.clampMove(knot, move.x);
    });
    forEachSelectedKnot([&](int knot) {
        // The handles take the same step as their knot, which keeps the shape of the curve around
        // it.
        for (const int index : {knot - 1, knot, knot + 1}) {
            bezier.points[index].x += move.x;
            bezier.points[index].y += move.y;
        }
    });

    refresh(Follow::ValuesFollowCurve);
    forEachSelectedKnot([&](int knot) { notify(PointNotification::PointMoved, knot); });
}

void CDiagramControl::onMouseWheel(POINT point, WPARAM keys, int delta)
{
    // Wheel messages go to the window with the focus, so the cursor may be outside the graph.
    if (!rectContains({0, 0}, {width(), height()}, point))
        return;

    // Over a strip only the axis along it zooms.
    const float factor = delta < 0 ? kZoomOutFactor : kZoomInFactor;
    // The zoom is centred on the cursor, so the place under it stays where it is.
    if (isBetweenStrips(point.x, width()))
        diagram_.view(Axis::X).zoom(factor, toView(point).x);
    if (isBetweenStrips(point.y, height()))
        diagram_.view(Axis::Y).zoom(factor, toView(point).y);

    if (keys & MK_CONTROL) {
        notifyView({ViewChange::X, ViewChange::Y, ViewChange::ValuesFollow});
        // A wheel step is a whole gesture in itself, so the start and the end of following are
        // both sent around this one refresh.
        notify(PointNotification::ValuesBeginToFollow);
        refresh(Follow::ValuesFollowCurve);
        notify(PointNotification::ValuesStopFollowing);
    } else {
        notifyView({ViewChange::X, ViewChange::Y});
        refresh(Follow::CurveFollowsValues);
    }
}

void CDiagramControl::onKeyDown(WPARAM key, LPARAM)
{
    // While the mouse is captured a drag may be working with point indices, which a deletion would
    // shift.
    if (key == VK_DELETE && GetCapture() != handle())
        deleteSelected();
}

bool CDiagramControl::onSetCursor(HWND, int, UINT)
{
    const POINT point = getCursorClientPos();
    const WCHAR* cursor = nullptr;
    if (hitTest(point) != kNoPoint)
        cursor = IDC_SIZEALL;
    else if (!isBetweenStrips(point.x, width()))
        cursor = IDC_SIZENS;
    else if (!isBetweenStrips(point.y, height()))
        cursor = IDC_SIZEWE;

    if (cursor)
        SetCursor(LoadCursorW(nullptr, cursor));
    // False leaves the cursor to the caller when the mouse is over neither a point nor a strip.
    return cursor != nullptr;
}

} // namespace CDRUtils
