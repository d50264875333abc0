#pragma once

#include "thinking_particles/curves/diagram.h"
#include "thinking_particles/curves/multi_point.h"

#include <cfloat>

namespace CDRUtils {

/// The curve editor: a graph with a grid, a view that zooms and pans, and a curve whose points the user edits.
/// The low 16 bits of its window style are `DiagramFlag`s. It reports every edit to its parent, which keeps the curve.
class CDiagramControl final : public MultiPoint {
public:
    static constexpr const WCHAR* kClassName = L"DiagramControl";

    CDiagramControl();

    const Diagram& diagram() const { return diagram_; }

    int hitTest(POINT point) const override;
    int getPointCount() const override { return diagram_.count(); }
    POINT getPointPos(int index) const override;
    AxisRange getAxisRange(Axis axis) override { return diagram_.view(axis).range(); }
    void setAxisRange(Axis axis, AxisRange range, bool notify, Follow direction) override;
    void setHighlightRange(AxisRange range) override;
    void fitInView() override;

    void setPointCount(int count);
    /// Sets a point in axis units. Without `recompute` the curve has yet to follow.
    void setPoint(int index, Vec2f value, bool recompute);
    void updateSmoothFlags() { diagram_.bezier.updateSmoothFlags(); }

    /// When the curve follows, the keys of an ordered spline are sorted, and those that moved are reported.
    void updateValues(Follow direction);
    /// `updateValues`, shown.
    void refresh(Follow direction);

    void addPoint(POINT point, bool onCurve);
    /// Removes the selected keys, or the selected knots with their handles. Always leaves one key or knot.
    void deleteSelected();

private:
    /// What the mouse does to the view.
    enum class ViewDrag : uint32_t { Pan = 0x1, ScaleX = 0x2, ScaleY = 0x4, ValuesFollow = 0x8 };

    void onNcCreate(const CREATESTRUCTW& creation) override;
    /// In Bezier mode the knots, and the handles of the hot point's knot.
    bool isPointShown(int index) const override;
    void sortKeys(CdrArray<int>& formerIndices);
    Vec2f toView(POINT point) const;
    void notifyView(KUtils::Flags<ViewChange> change) { notify(PointNotification::ViewChanged, change.bits()); }

    // diagram_input_win.cpp
    void onLButtonDown(POINT point, WPARAM keys) override;
    void onLButtonDblClk(POINT point, WPARAM keys) override;
    void onMButtonDown(POINT point, WPARAM keys) override;
    void onMButtonUp(POINT point, WPARAM keys) override;
    void onMouseMove(POINT point, WPARAM keys) override;
    void onMouseWheel(POINT point, WPARAM keys, int delta) override;
    void onKeyDown(WPARAM key, LPARAM flags) override;
    bool onSetCursor(HWND window, int hitCode, UINT mouseMessage) override;
    void endGesture() override;
    void dragHotPoint(POINT target) override;
    void dragKeys(Vec2f target);
    void dragKnots(Vec2f target);
    bool dragView(Axis axis, int from, int to, int length);

    // diagram_commands_win.cpp
    void onCommand(int id) override;
    void addContextMenuItems(HMENU menu) override;
    bool hasHotKnot() const;
    /// Keys, or in Bezier mode knots: what the user sees as points, and what Delete removes.
    int markCount() const;
    int selectedMarkCount() const;
    bool canDeleteSelected() const;
    void clearAll();
    void editHotPoint();
    void toggleSmooth();
    void toggleFlag(DiagramFlag flag);
    void saveToFile();
    void loadFromFile();

    // diagram_paint_win.cpp
    void onPaint(const PAINTSTRUCT&) override;
    void paintGridLines(Axis axis);
    void paintLabels(Axis axis);
    void paintSpline();
    void paintBezier();
    void paintMark(int index, CanvasColor color);

    Diagram diagram_;
    AxisRange highlight_{FLT_MAX, FLT_MAX}; ///< In the units of `AxisView::origin`.
    KUtils::Flags<ViewDrag> viewDrag_;
    POINT lastMouse_{};
};

/// The factory of the window class. Null when out of memory.
CIWnd* createDiagramControl();

} // namespace CDRUtils
