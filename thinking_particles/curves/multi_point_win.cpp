/*
 * Runs the mouse as a small state machine. A press on a point or on empty space chooses the
 * gesture, movement feeds it, and button-up or loss of the capture finishes it through
 * endGesture(). The selection is an array parallel to the derived class's points, and rubber-band
 * hits stay provisional in it until the gesture ends. preTranslate() runs the Alt zoom separately,
 * on a timer that produces wheel steps. The mark size is kept in the registry.
 */
#include "thinking_particles/curves/multi_point.h"

#include "cdrutils/window/message_box.h"
#include "cdrutils/window/registry.h"
#include "cdrutils/window/ui_thread.h"
#include "kutils/scope_exit.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace CDRUtils {
namespace {

constexpr char kMarkSizeValue[] = "Mark size";
constexpr uint32_t kDefaultMarkSize = 9;
constexpr uint32_t kLargestMarkSize = 100;

constexpr int kDragThreshold = 3; ///< Pixels.
constexpr UINT_PTR kAltZoomTimer = 64052;
constexpr UINT kAltZoomMilliseconds = 20;

/// Each window class has settings of its own.
std::array<char, 128> settingsKeyOf(HWND window)
{
    // At most 64 characters of the class name fit. With the 20 of the prefix that makes 84, well
    // within the 128 of the key.
    char className[65] = {};
    GetClassNameA(window, className, std::size(className));
    std::array<char, 128> key;
    std::snprintf(key.data(), key.size(), "software\\orvanta\\MP\\%s", className);
    return key;
}

bool isInputOrTimer(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           message == WM_TIMER;
}

} // namespace

void MultiPoint::setHotPoint(int index)
{
    // The member is updated before the parent is told, so hotPoint() already gives the new index
    // during the notification. Setting the same index again sends nothing.
    if (std::exchange(hotPoint_, index) != index)
        notify(PointNotification::HotPointChanged, index);
}

bool MultiPoint::isSelected(int index) const
{
    return index >= 0 && index < selection_.count() && selection_[index] != Selection::No;
}

void MultiPoint::clearSelection()
{
    // Emptied first, so that no point inherits the state that its index had before.
    selection_.truncate(0);
    (void)selection_.setExactSize(getPointCount(), Selection::No); // Without the memory, nothing can be selected.
}

void MultiPoint::select(int index, bool selected)
{
    if (index >= 0 && index < selection_.count())
        selection_[index] = selected ? Selection::Yes : Selection::No;
}

void MultiPoint::swapSelection(int a, int b)
{
    // Does nothing when an index lies past the array, as when its memory could not be had. Neither
    // index may be negative.
    if (std::max(a, b) < selection_.count())
        std::swap(selection_[a], selection_[b]);
}

int MultiPoint::selectedCount() const
{
    // Counts points caught in an unfinished rubber band too, in line with isSelected().
    return selection_.count() - int(std::ranges::count(selection_, Selection::No));
}

void MultiPoint::updateRangeEdits()
{
    const AxisRange x = getAxisRange(Axis::X);
    const AxisRange y = getAxisRange(Axis::Y);
    const float limits[] = {x.low, x.high, y.low, y.high};
    for (size_t index = 0; index < rangeEditIds.size(); ++index) {
        if (rangeEditIds[index] == 0)
            continue;
        WCHAR text[64];
        std::swprintf(text, std::size(text), L"%.2f", limits[index]);
        SetDlgItemTextW(GetParent(handle()), rangeEditIds[index], text);
    }
}

void MultiPoint::showError(const char* message)
{
    // Nobody hands this library a table of UI threads, but a thread that runs an editor is one.
    getUIThreadRegistry().mainIds[0] = GetCurrentThreadId();
    setMessageBoxInstance(moduleInstance());
    showMessageBox(message, MessageSeverity::Error);
}

void MultiPoint::onCreate(const CREATESTRUCTW&)
{
    const uint32_t stored = readRegistryDword(settingsKeyOf(handle()).data(), kMarkSizeValue, kDefaultMarkSize);
    // Limited while still unsigned, so that a huge stored number can't turn negative in the
    // conversion.
    markSize_ = int(std::min(stored, kLargestMarkSize));
}

void MultiPoint::onLButtonDown(POINT point, WPARAM keys)
{
    MultiPoint::endGesture(); // In case the last button-up went astray.
    setHotPoint(hitTest(point));
    // With the capture, moves and the button-up still arrive when the mouse leaves the window.
    SetCapture(handle());
    pressPoint_ = point;

    const bool control = (keys & MK_CONTROL) != 0;
    if (hotPoint_ != kNoPoint) {
        pressPoint(hotPoint_, control);
    } else {
        gesture_ = Gesture::RubberBand;
        bandCorner_ = point;
        // With Ctrl the old selection stays, and the band adds to it.
        if (!control)
            clearSelection();
    }
    invalidate();
}

void MultiPoint::pressPoint(int index, bool toggle)
{
    // Ctrl only toggles the point. No gesture starts, so neither DragBegins nor DragEnds is sent.
    if (toggle) {
        select(index, !isSelected(index));
        if (!isSelected(index))
            setHotPoint(kNoPoint);
        return;
    }

    // Pressing a point that is already selected keeps the whole selection; pressing another one
    // replaces it.
    if (!isSelected(index)) {
        clearSelection();
        select(index);
    }
    const POINT position = getPointPos(index);
    // Keeps the point from jumping to the mouse. If it lies at x = 103 and is grabbed at 100,
    // moving the mouse to 120 puts it at 123.
    grabOffset_ = {position.x - pressPoint_.x, position.y - pressPoint_.y};
    gesture_ = Gesture::PointPressed;
    // Sent on the press, before any movement. endGesture() answers with DragEnds even for a plain
    // click, so the two stay paired.
    notify(PointNotification::DragBegins, index);
}

void MultiPoint::onMouseMove(POINT point, WPARAM)
{
    // The larger of the two distances counts, so 4 pixels along either axis start a drag. Moving
    // back afterwards does not undo it.
    const int travel = std::max(std::abs(point.x - pressPoint_.x), std::abs(point.y - pressPoint_.y));
    if (gesture_ == Gesture::PointPressed && travel > kDragThreshold)
        gesture_ = Gesture::PointDragged;

    if (gesture_ == Gesture::RubberBand)
        stretchRubberBand(point);
    else if (gesture_ == Gesture::PointDragged && hotPoint_ != kNoPoint)
        dragHotPoint({point.x + grabOffset_.x, point.y + grabOffset_.y});
}

void MultiPoint::stretchRubberBand(POINT corner)
{
    bandCorner_ = corner;
    for (int index = 0; index < std::min(selection_.count(), getPointCount()); ++index) {
        // Points selected earlier are left alone. The others are judged afresh at each move, so a
        // shrinking band lets go of them.
        if (selection_[index] != Selection::Yes)
            selection_[index] = isPointShown(index) && rectContains(pressPoint_, corner, getPointPos(index))
                                    ? Selection::InRubberBand
                                    : Selection::No;
    }
    invalidate();
}

void MultiPoint::drawRubberBand()
{
    // A normalized canvas takes fractions: x = 50 in a window 200 pixels wide becomes 0.25.
    // Otherwise the pixels pass unchanged.
    const bool normalized = canvasFlags.has(CanvasFlag::Normalized);
    const auto onCanvas = [&](POINT point) {
        return Vec2f{float(point.x) / float(normalized ? width() : 1),
                     float(point.y) / float(normalized ? height() : 1)};
    };
    if (gesture_ == Gesture::RubberBand)
        drawDashedRect(onCanvas(pressPoint_), onCanvas(bandCorner_));
}

void MultiPoint::onLButtonUp(POINT, WPARAM)
{
    // Ends the gesture before ReleaseCapture(), which sends WM_CAPTURECHANGED and so leads back
    // here through preTranslate(). The gesture is None by then, and DragEnds is not sent twice.
    endGesture();
    ReleaseCapture();
}

void MultiPoint::endGesture()
{
    const Gesture ended = std::exchange(gesture_, Gesture::None);
    if (ended == Gesture::RubberBand) {
        std::ranges::replace(selection_, Selection::InRubberBand, Selection::Yes);
        invalidate();
    } else if (ended != Gesture::None) {
        notify(PointNotification::DragEnds, hotPoint_);
    }
}

void MultiPoint::onRButtonDown(POINT point, WPARAM)
{
    endGesture();
    setHotPoint(hitTest(point));
    // Kept for the command that the menu leads to; derived classes read it through menuPoint().
    clickPoint_ = point;
    invalidate();

    const HMENU menu = CreatePopupMenu();
    const KUtils::ScopeExit destroyMenu([&] { DestroyMenu(menu); });
    const auto add = [&](PointCommand command, const WCHAR* text, bool enabled = true) {
        AppendMenuW(menu, enabled ? MF_ENABLED : MF_GRAYED, UINT_PTR(command), text);
    };

    const int selected = selectedCount();
    add(PointCommand::AddMark, L"Add Mark");
    // Needs a hot or a selected point, but is greyed when all points are selected: with five
    // marks, four can go at once, not five.
    add(PointCommand::DeleteSelected, L"Delete Selected",
        (hotPoint_ != kNoPoint || selected > 0) && selected < getPointCount());
    add(PointCommand::EditMark, L"Edit Mark...", selected == 1);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(PointCommand::FitInView, L"Fit in View");
    add(PointCommand::ClearAll, L"Clear All Marks");
    add(PointCommand::LoadFromFile, L"Load from File...");
    add(PointCommand::SaveToFile, L"Save to File...");
    add(PointCommand::MarkSize, L"Mark size...");
    addContextMenuItems(menu);
    showMenu(point, menu);
}

void MultiPoint::onCommand(int id)
{
    if (PointCommand(id) == PointCommand::MarkSize)
        askForMarkSize();
}

void MultiPoint::askForMarkSize()
{
    WCHAR text[64];
    std::swprintf(text, std::size(text), L"%d", markSize_);
    if (!Input(L"Mark size", text, std::size(text), handle()))
        return;

    unsigned typed = 0;
    // Cancelling has left the size alone, and so does text that doesn't start with a number. A
    // typed 1200 is stored as 100.
    if (std::swscanf(text, L"%u", &typed) != 1)
        return showError("Invalid input");
    markSize_ = int(std::min(typed, kLargestMarkSize));
    writeRegistryDword(settingsKeyOf(handle()).data(), kMarkSizeValue, markSize_);
    invalidate();
}

bool MultiPoint::preTranslate(UINT& message, WPARAM& wParam, LPARAM& lParam)
{
    // `lParam` names the window that gains the capture. If that is this window, nothing was lost
    // and the gesture goes on.
    if (message == WM_CAPTURECHANGED && HWND(lParam) != handle()) {
        stopAltZoom();
        endGesture();
        return false;
    }
    return handleAltZoom(message, wParam, lParam);
}

/// Alt with a held button zooms, for those without a wheel: in with the left button, out with the right.
bool MultiPoint::handleAltZoom(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (alt && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN)) {
        SetCapture(handle());
        altZoomStep_ = message == WM_RBUTTONDOWN ? -1 : 1;
        // Windows counts y from the top in the raw message, hence the flip.
        clickPoint_ = {GET_X_LPARAM(lParam), flipY(GET_Y_LPARAM(lParam))};
        SetTimer(handle(), kAltZoomTimer, kAltZoomMilliseconds, nullptr);
        return true;
    }
    if (altZoomStep_ == 0)
        return false;

    // Releasing Alt ends the zoom as well as releasing a button. The message that ends it is
    // consumed if it is input or a timer tick, while others, such as painting, go on to their
    // handlers.
    if (!alt || message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
        stopAltZoom();
        ReleaseCapture();
        return isInputOrTimer(message);
    }
    if (message != WM_TIMER || wParam != kAltZoomTimer)
        return false;
    onMouseWheel(clickPoint_, 0, altZoomStep_);
    return true;
}

void MultiPoint::stopAltZoom()
{
    // Resetting the step makes a second call harmless, such as the one that ReleaseCapture()
    // causes through WM_CAPTURECHANGED.
    if (std::exchange(altZoomStep_, 0) != 0)
        KillTimer(handle(), kAltZoomTimer);
}

} // namespace CDRUtils
