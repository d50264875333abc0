/*
 * Drives the diagram control through window messages and checks its curve, selection,
 * notifications and painted pixels. A test calls open, which puts the control into a parent window
 * that records what it is told; heard returns the records and empties them, so a check covers only
 * what came since the last call. Mouse places are fractions of the control with y upwards, so
 * (0.5, 0.8) is the peak at (5, 8) while the axes run from 0 to 10. A knot takes three indices,
 * with the knot itself in the middle, and a spline key takes one.
 */
#include "cdrutils/window/registry.h"
#include "tests/thinking_particles/curves/editor_driver_win.h"
#include "thinking_particles/curves/diagram_control.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

namespace {

using namespace CDRUtils;
using enum PointNotification;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

/// Notes down what its child tells it.
struct Parent : CIWnd {
    std::vector<std::pair<PointNotification, int>> heard;

    // Destroying the window here, while the object is still a Parent, lets messages sent on the
    // way find preTranslate and heard intact.
    ~Parent() override { destroyWindow(); }

    bool preTranslate(UINT& message, WPARAM&, LPARAM& lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto& [header, value] = *reinterpret_cast<Notification*>(lParam);
            heard.emplace_back(PointNotification(header.code), int(value));
        }
        return false;
    }
};

class CurveEditor : public testing::Test, protected EditorDriver {
protected:
    /// Shows x and y from 0 to 10, with knots or keys at (2, 2), (5, 8) and (8, 2).
    void open(KUtils::Flags<DiagramFlag> flags = {}, const WCHAR* className = L"EditorUnderTest")
    {
        CIWnd::registerClass(CIWnd::moduleInstance(), className, createDiagramControl, nullptr);
        parent.create(500, 500, L"Parent", nullptr, WS_POPUP, 0, nullptr);
        window = CreateWindowW(className, L"", WS_CHILD | WS_VISIBLE | flags.bits(), 0, 0, 400, 400, parent.handle(),
                               HMENU(7), CIWnd::moduleInstance(), nullptr);
        editor = static_cast<CDiagramControl*>(CIWnd::fromHandle(window));

        const Vec2f knots[] = {{2, 2}, {5, 8}, {8, 2}};
        const int each = flags.has(DiagramFlag::SplineMode) ? 1 : 3;
        editor->setPointCount(3 * each);
        // For a Bezier curve the offsets are -1, 0 and 1, so the knot (5, 8) gets handles at (4,
        // 8) and (6, 8). For a spline the only offset is 0.
        for (int index = 0; index < 3 * each; ++index)
            editor->setPoint(index, knots[index / each] + Vec2f{float(index % each - each / 2), 0}, false);
        for (const Axis axis : kAxes)
            editor->setAxisRange(axis, {0, 10}, false, Follow::CurveFollowsValues);
        heard();
    }

    std::vector<std::pair<PointNotification, int>> heard() { return std::exchange(parent.heard, {}); }
    Vec2f value(int index) const { return editor->diagram().values[index]; }
    // One of 400 pixels covers 0.025 units, so 0.06 leaves room for rounding to whole pixels.
    bool isAt(int index, Vec2f expected) const { return (value(index) - expected).length() < 0.06f; }

    std::vector<int> selection() const
    {
        std::vector<int> selected;
        for (int index = 0; index < editor->getPointCount(); ++index) {
            if (editor->isSelected(index))
                selected.push_back(index);
        }
        return selected;
    }

    static void holdAlt(bool down)
    {
        // The high bit marks a key as down. The array replaces the thread's state of the whole
        // keyboard, so Ctrl and Shift count as up.
        BYTE keys[256] = {};
        keys[VK_MENU] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    Parent parent;
    CDiagramControl* editor = nullptr;
};

TEST_F(CurveEditor, ClicksAndRubberBandsSelect)
{
    open(DiagramFlag::SplineMode);
    click({0.5f, 0.8f});
    EXPECT_THAT(heard(), ElementsAre(Pair(HotPointChanged, 1), Pair(DragBegins, 1), Pair(DragEnds, 1)));
    // The click before selected this key, so Ctrl now takes it out again.
    click({0.5f, 0.8f}, MK_CONTROL);
    EXPECT_THAT(heard(), ElementsAre(Pair(HotPointChanged, -1)));
    EXPECT_THAT(selection(), IsEmpty());

    drag({0.1f, 0.1f}, {0.3f, 0.3f});
    // This band runs from the upper right to the lower left and, with Ctrl, adds to the selection.
    drag({0.9f, 0.3f}, {0.7f, 0.1f}, MK_CONTROL);
    EXPECT_THAT(selection(), ElementsAre(0, 2));

    mouse(WM_LBUTTONDOWN, {0.6f, 0.9f});
    mouse(WM_MOUSEMOVE, {0.1f, 0.1f});
    mouse(WM_MOUSEMOVE, {0.4f, 0.7f}); // The band shrinks again.
    mouse(WM_LBUTTONUP, {0.4f, 0.7f});
    EXPECT_THAT(selection(), ElementsAre(1));
}

TEST_F(CurveEditor, SelectedKnotsMoveTogetherUntilOneMeetsAHandle)
{
    open();
    drag({0.2f, 0.2f}, {0.205f, 0.205f});
    EXPECT_EQ(value(1), (Vec2f{2, 2})) << "a tremor is no drag";

    click({0.5f, 0.8f}, MK_CONTROL);
    // The mouse asks for 7 to the right, but knot 4 meets the in-handle of knot 7 at x = 7, so
    // both selected knots move by 2 with their handles. In y they follow the mouse by 1.
    drag({0.2f, 0.2f}, {0.9f, 0.3f});
    EXPECT_TRUE(isAt(0, {3, 3}) && isAt(1, {4, 3}) && isAt(4, {7, 9}) && isAt(7, {8, 2}));

    drag({0.9f, 0.2f}, {0.9f, 0.4f});
    EXPECT_TRUE(isAt(8, {9, 2})) << "only the hot knot shows its handles";
    click({0.8f, 0.2f});
    // Mirrored about the knot at (8, 2), an out-handle at (8.5, 4) puts the in-handle at (7.5, 0).
    drag({0.9f, 0.2f}, {0.85f, 0.4f});
    EXPECT_TRUE(isAt(8, {8.5f, 4}) && isAt(6, {7.5f, 0}));
}

TEST_F(CurveEditor, ACornerKnotStopsMirroringUntilItIsSmoothAgain)
{
    open();
    click({0.5f, 0.8f});
    command(Command::ToggleSmooth);
    drag({0.4f, 0.8f}, {0.4f, 0.7f});
    EXPECT_TRUE(isAt(5, {6, 8}));

    click({0.5f, 0.8f});
    heard();
    // The in-handle was left at (4, 7), so the out-handle goes opposite it, to 2 * (5, 8) - (4, 7)
    // = (6, 9).
    command(Command::ToggleSmooth);
    EXPECT_TRUE(isAt(5, {6, 9}));
    EXPECT_THAT(heard(), ElementsAre(Pair(PointEdited, 4)));
}

TEST_F(CurveEditor, KeysStopAtTheirNeighbors)
{
    open(DiagramFlag::SplineMode);
    drag({0.2f, 0.2f}, {0.7f, 0.4f});
    EXPECT_TRUE(isAt(0, {5, 4}));
}

TEST_F(CurveEditor, KeysThatOvertakeAreSortedWithTheirSelection)
{
    open({DiagramFlag::SplineMode, DiagramFlag::DragPastNeighbors});
    // Key 0 passes key 1 at x = 5 and they change places. The dragged key is index 1 from then on,
    // and both indices are reported as moved.
    drag({0.2f, 0.2f}, {0.7f, 0.4f});
    EXPECT_TRUE(isAt(0, {5, 8}) && isAt(1, {7, 4}));
    EXPECT_EQ(editor->hotPoint(), 1);
    EXPECT_THAT(selection(), ElementsAre(1));
    EXPECT_THAT(heard(), testing::IsSupersetOf({Pair(PointMoved, 0), Pair(PointMoved, 1)}));

    mouse(WM_LBUTTONDBLCLK, {0.6f, 0.1f});
    EXPECT_TRUE(isAt(1, {6, 1}));
    command(Command::ClearAll);
    drag({0.1f, 0.1f}, {1.1f, 0.9f});
    EXPECT_THAT(selection(), ElementsAre(1)) << "the selection has the size of the cleared curve";
}

TEST_F(CurveEditor, NothingIsReportedWhenNoKnotWasAdded)
{
    open(DiagramFlag::Unordered);
    mouse(WM_LBUTTONDBLCLK, {0.6f, 0.1f});
    EXPECT_THAT(heard(), IsEmpty());
    EXPECT_EQ(editor->getPointCount(), 9);
}

TEST_F(CurveEditor, DeleteTakesOnlySelectedMarksAndIsNoStepWithoutThem)
{
    for (const DiagramFlag mode : {DiagramFlag{}, DiagramFlag::SplineMode}) {
        SCOPED_TRACE(mode == DiagramFlag{} ? "Bezier" : "spline");
        open(mode);
        const int peak = mode == DiagramFlag{} ? 4 : 1, each = mode == DiagramFlag{} ? 3 : 1;
        pressDelete();
        // Opening the menu over the peak makes it hot without selecting it, so the item that
        // deletes is gray, shown as an x.
        EXPECT_EQ(grayedMenuItems({0.5f, 0.8f}).front(), 'x') << "a hot point that is not selected";
        EXPECT_EQ(editor->hotPoint(), peak);
        heard();
        command(Command::DeleteSelected);
        pressDelete();
        EXPECT_THAT(heard(), IsEmpty());
        EXPECT_EQ(editor->getPointCount(), 3 * each);

        drag({0.35f, 0.7f}, {0.65f, 0.9f}); // Around the peak and the handles that it hides.
        EXPECT_THAT(selection(), ElementsAre(peak));
        pressDelete();
        EXPECT_THAT(heard(), testing::Contains(Pair(PointDeleted, peak)));
        EXPECT_EQ(editor->getPointCount(), 2 * each);
        DestroyWindow(window);
    }
}

TEST_F(CurveEditor, TheWheelKeepsTheValueUnderTheMouse)
{
    open();
    // Computed back from the whole pixel that the mouse hits, with y turned upwards again, because
    // rounding may shift it from (0.3, 0.6).
    const Vec2f under{float(pixel({0.3f, 0}).x) / editor->width(),
                      float(editor->flipY(pixel({0, 0.6f}).y)) / editor->height()};
    // One notch outwards multiplies the span by 9/8, from 10 to 11.25; a notch inwards divides by
    // the same factor.
    wheel({0.3f, 0.6f}, -1);
    EXPECT_NEAR(editor->diagram().view(Axis::X).span, 11.25f, 1e-4f);
    EXPECT_LT((editor->diagram().toValue(under) - under * 10).length(), 1e-3f);
    EXPECT_EQ(value(4), (Vec2f{5, 8}));

    wheel({0.01f, 0.6f}, 1);
    wheel({1.5f, 0.6f}, 1);
    EXPECT_NEAR(editor->diagram().view(Axis::X).span, 11.25f, 1e-4f) << "over the y strip only y zooms";
    EXPECT_NEAR(editor->diagram().view(Axis::Y).span, 10, 1e-4f);
}

TEST_F(CurveEditor, StripsScaleAndTheMiddleButtonPans)
{
    open();
    // The value 2.5 under the mouse is pulled to half the height, so the top of the axis becomes
    // 10 * 0.25 / 0.5 = 5.
    drag({0.01f, 0.25f}, {0.01f, 0.5f});
    drag({0, 0}, {0.5f, 0}); // From pixel 0, which would collapse the axis.
    EXPECT_NEAR(editor->getAxisRange(Axis::Y).high, 5, 0.06f);
    EXPECT_EQ(editor->getAxisRange(Axis::X).high, 10);

    heard();
    mouse(WM_MBUTTONDOWN, {0.5f, 0.5f}, MK_CONTROL);
    // A quarter of the width is 2.5 units, by which the view and the values both shift.
    mouse(WM_MOUSEMOVE, {0.25f, 0.5f});
    mouse(WM_MBUTTONUP, {0.25f, 0.5f});
    EXPECT_NEAR(editor->getAxisRange(Axis::X).low, 2.5f, 0.06f);
    EXPECT_TRUE(isAt(4, {7.5f, 8})) << "with Ctrl the values follow the view";
    EXPECT_THAT(heard(), ElementsAre(Pair(ValuesBeginToFollow, 0), Pair(ViewChanged, 5), Pair(ValuesStopFollowing, 0)));
}

TEST_F(CurveEditor, AltWithAButtonZoomsOnATimerAndSwallowsOnlyInput)
{
    open();
    holdAlt(true);
    mouse(WM_LBUTTONDOWN, {0.5f, 0.8f});
    MSG tick;
    GetMessageW(&tick, window, WM_TIMER, WM_TIMER);
    // Waiting for the message may have changed the thread's key state, so Alt is set again before
    // the tick is handled.
    holdAlt(true);
    DispatchMessageW(&tick);
    EXPECT_NEAR(editor->diagram().view(Axis::X).span, 8.888889f, 1e-4f);
    EXPECT_EQ(editor->hotPoint(), -1);

    holdAlt(false);
    SendMessageW(window, WM_COMMAND, WPARAM(Command::FitInView), 0);
    // The same tick once more, now with Alt up. It takes no zoom step, so the span stays at the 8
    // that the fit gave, from the handle at 1 to the one at 9, and the mouse capture is gone.
    DispatchMessageW(&tick);
    EXPECT_EQ(editor->diagram().view(Axis::X).span, 8);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CurveEditor, TheMenuOffersWhatTheSelectionAllows)
{
    open();
    EXPECT_EQ(grayedMenuItems({0.35f, 0.1f}), "xxx");
    // Adds the knot where the menu was opened, at (3.5, 1). It falls between the knots at 2 and 5,
    // hence index 4.
    command(Command::AddMark);
    EXPECT_TRUE(isAt(4, {3.5f, 1}));
    EXPECT_EQ(grayedMenuItems({0.35f, 0.1f}), "---");
    drag({0.06f, 0.06f}, {0.94f, 0.94f});
    EXPECT_EQ(grayedMenuItems({0.5f, 0.5f}), "xxx");

    // A band catches the knot without its handles, which are hidden. Deleting it takes the selection alone, editing it
    // needs it hot as well.
    drag({0.65f, 0.15f}, {0.95f, 0.25f});
    // The knot at (8, 2) had index 7 until the new one went in ahead of it.
    EXPECT_THAT(selection(), ElementsAre(10));
    EXPECT_EQ(grayedMenuItems({0.5f, 0.5f}), "-xx");
    EXPECT_EQ(grayedMenuItems({0.8f, 0.2f}), "---");
}

TEST_F(CurveEditor, TheMarkSizeIsLimitedAndKeptInTheRegistry)
{
    constexpr char kKey[] = "software\\orvanta\\MP\\MarkSizeTest";
    // Must be stored before open, as the control takes its size from the key that ends in its
    // class name.
    writeRegistryDword(kKey, "Mark size", 5000);
    open({}, L"MarkSizeTest");
    EXPECT_EQ(editor->markSize(), 100);

    answer(Command::MarkSize, L"Mark size", L"0");
    answer(Command::MarkSize, L"Mark size", L"abc", L"Invalid input");
    EXPECT_EQ(editor->markSize(), 0);
    answer(Command::MarkSize, L"Mark size", L"250");
    EXPECT_EQ(readRegistryDword(kKey, "Mark size", 1), 100u);
}

TEST_F(CurveEditor, PaintsTheCurveItsMarksAndTheHighlight)
{
    for (const DiagramFlag mode : {DiagramFlag{}, DiagramFlag::SplineMode}) {
        open(mode);
        click({0.5f, 0.8f});
        editor->setHighlightRange({6, 7});
        SendMessageW(window, WM_PAINT, 0, 0);

        const auto colorAt = [&](Place place) {
            return editor->pixels()[pixel(place).y * editor->width() + pixel(place).x];
        };
        EXPECT_EQ(colorAt({0.5f, 0.8f}), 0xFF00FFu);
        EXPECT_EQ(colorAt({0.8f, 0.2f}), mode == DiagramFlag{} ? 0x0000FFu : GetSysColor(COLOR_BTNSHADOW));
        // Colours are 0xBBGGRR. The mask drops the low five bits of blue and green, so any cyan
        // passes that has both at 0xE0 or more and no red.
        EXPECT_EQ(colorAt({0.675f, 0.925f}) & 0xE0E0FF, 0xE0E000u);
        // Strong blue with green below 0x90, whatever the red, which leaves out the cyan of the
        // highlight.
        const auto isBlue = [](CanvasColor color) { return color >> 16 > 0xE0 && (color & 0xFF00) < 0x9000; };
        EXPECT_GT(std::ranges::count_if(editor->pixels(), isBlue), 500);
        DestroyWindow(window);
    }
}

} // namespace
