#pragma once

#include "cdrutils/array.h"
#include "cdrutils/window/iwnd.h"
#include "thinking_particles/curves/diagram.h"

#include <array>

namespace CDRUtils {

/// What a point-set control tells its parent through WM_NOTIFY. The value is a point's index unless stated.
enum class PointNotification {
    DragBegins = 1, ///< This and the next bracket a deletion too.
    DragEnds = 2,
    PointMoved = 3,
    PointAdded = 4,
    PointDeleted = 5,   ///< Sent for each point, highest index first.
    ViewChanged = 6,    ///< `ViewChange` bits.
    PointsReplaced = 7, ///< 0 cleared, 1 loaded.
    PointEdited = 8,
    ValuesBeginToFollow = 9, ///< From here to the next, changing the view changes the values. No value.
    ValuesStopFollowing = 10,
    HotPointChanged = 11,
    PickColor = 101,    ///< A colour 0x00BBGGRR. The parent answers with the colour dialog's result.
    PickKeyColor = 102, ///< The same for a gradient key.
};

enum class ViewChange : uint32_t { X = 0x1, Y = 0x2, ValuesFollow = 0x4 };

/// The WM_COMMAND ids of the editors' menus.
enum class PointCommand {
    DeleteSelected = 0xF000,
    FitInView = 0xF001,
    ClearAll = 0xF002,
    EditMark = 0xF003,
    AddMark = 0xF004,
    SaveToFile = 0xF005,
    LoadFromFile = 0xF006,
    MarkSize = 0xF007,
    ToggleSmooth = 0xF100,
    ToggleLogarithmicX = 0xF101,
    ToggleLogarithmicY = 0xF102,
};

/// A window that shows a set of points ("marks"): selection, the rubber band, the start and end of drags, the Alt zoom
/// and the context menu. What a point is and where it lies is the derived class's affair. Windows only.
class MultiPoint : public CIWnd {
public:
    static constexpr int kNoPoint = -1;

    /// The parent's edit boxes that show the view's x minimum, x maximum, y minimum and y maximum; 0 for none.
    std::array<int, 4> rangeEditIds{};

    virtual int hitTest(POINT point) const = 0;
    virtual int getPointCount() const = 0;
    virtual POINT getPointPos(int index) const = 0;
    virtual AxisRange getAxisRange(Axis) { return {0.0f, 1.0f}; }
    virtual void setAxisRange(Axis, AxisRange, bool /*notify*/, Follow) {}
    /// Tints a band of the x axis.
    virtual void setHighlightRange(AxisRange) {}
    virtual void fitInView() {}

    /// The point under the last click.
    int hotPoint() const { return hotPoint_; }
    void setHotPoint(int index);
    int markSize() const { return markSize_; }

    /// Also true inside a rubber band that is still being drawn.
    bool isSelected(int index) const;
    /// Must follow every change of the point count.
    void clearSelection();
    void updateRangeEdits();

protected:
    enum class Selection { No, Yes, InRubberBand };

    /// Whether point `index` is drawn, and so can be hit or caught in a rubber band.
    virtual bool isPointShown(int /*index*/) const { return true; }
    virtual void addContextMenuItems(HMENU) {}
    /// The hot point is dragged to `target`.
    virtual void dragHotPoint(POINT /*target*/) {}
    /// Ends whatever the mouse is doing, because its button is up or its capture lost.
    virtual void endGesture();

    void onCreate(const CREATESTRUCTW&) override;
    void onMouseMove(POINT point, WPARAM keys) override;
    void onLButtonDown(POINT point, WPARAM keys) override;
    void onLButtonUp(POINT point, WPARAM keys) override;
    void onRButtonDown(POINT point, WPARAM keys) override;
    void onCommand(int id) override;
    bool preTranslate(UINT& message, WPARAM& wParam, LPARAM& lParam) override;

    void notify(PointNotification code, int64_t value = 0) { notifyParent(int(code), value); }
    static void showError(const char* message);

    void select(int index, bool selected = true);
    void swapSelection(int a, int b);
    int selectedCount() const;

    bool isBusyWithPoints() const { return gesture_ != Gesture::None; }
    void drawRubberBand();
    POINT menuPoint() const { return clickPoint_; }

private:
    enum class Gesture { None, RubberBand, PointPressed, PointDragged };

    void pressPoint(int index, bool toggle);
    void stretchRubberBand(POINT corner);
    void askForMarkSize();
    bool handleAltZoom(UINT message, WPARAM wParam, LPARAM lParam);
    void stopAltZoom();

    CdrArray<Selection> selection_;
    int hotPoint_ = kNoPoint;
    int markSize_ = 0;
    Gesture gesture_ = Gesture::None;
    POINT pressPoint_{};
    POINT bandCorner_{};
    POINT grabOffset_{};  ///< From the mouse to the point that it holds.
    POINT clickPoint_{};  ///< Of the last right click or Alt zoom.
    int altZoomStep_ = 0; ///< The wheel delta of each tick; 0 while there is no Alt zoom.
};

} // namespace CDRUtils
