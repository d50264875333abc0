// The bindings that the Birth rollout has no use for: split storage, coordinates, links and gradients.
#include "maxsdk/color_dialog.h"
#include "tests/thinking_particles/curves/editor_driver_win.h"
#include "tests/thinking_particles/rollouts/undo_names_win.h"
#include "thinking_particles/rollouts/dg_manager.h"

#include <gmock/gmock.h>

namespace {

using namespace CDRUtils;
using testing::ElementsAre;
using testing::FloatNear;

enum Control { SplitEditor = 10, LinkedEditor, Gradient, CoordinateBox };
// The order matters. The bindings below name only Xs, HotX and Positions, yet the tests find Ys,
// KeyTypes, HotY and Colors kept up to date too, so each group has to stay together in this order.
enum Parameter : ParamID { Xs, Ys, KeyTypes, Points, Positions, Colors, HotX, HotY };

const ParamBlockDesc2 layout(0,
                             {
                                 {.id = Xs, .type = ParamType::Float, .isTable = true},
                                 {.id = Ys, .type = ParamType::Float, .isTable = true},
                                 {.id = KeyTypes, .type = ParamType::Int, .isTable = true},
                                 {.id = Points, .type = ParamType::Point3, .isTable = true},
                                 {.id = Positions, .type = ParamType::Float, .isTable = true},
                                 {.id = Colors, .type = ParamType::Point3, .isTable = true},
                                 {.id = HotX, .type = ParamType::Float, .ui = {ControlType::Spinner, {CoordinateBox}}},
                                 {.id = HotY, .type = ParamType::Float},
                             });

struct Manager final : DGManager {
    void bindControls(IParamMap2*) override
    {
        bindControl(SplitEditor, Xs, HotX, true);
        bindControl(LinkedEditor, Points);
        bindControl(Gradient, Positions);
        // A change of the x range in the first editor is carried over to the second one, which
        // stores its curve in a different way, as a single table of points.
        linkControls(SplitEditor, {LinkedEditor});
    }
};

// A gradient control without any mouse handling. Tests change its keys directly and then send the
// notification that a user's action would have caused; send returns the parent's answer.
struct BareGradient final : GradientControl {
    int hitTest(POINT) const override { return kNoPoint; }
    POINT getPointPos(int) const override { return {}; }
    int64_t send(PointNotification code, int64_t value) { return notifyParent(int(code), value); }
};

class RolloutManager : public testing::Test, protected EditorDriver {
protected:
    RolloutManager()
    {
        // The tables start out with two entries each: a curve from (0, 0) to (1, 1), and a
        // gradient from black at 0 to white at 1.
        const float ramp[] = {0, 1};
        const Point3 diagonal[] = {{0, 0, 0}, {1, 1, 1}};
        for (const ParamID id : {Xs, Ys, KeyTypes, Positions})
            block->Append(id, 2, ramp);
        for (const ParamID id : {Points, Colors})
            block->Append(id, 2, diagonal);

        const HINSTANCE module = CIWnd::moduleInstance();
        // Both window classes must be known before the map is created, because its dialog contains
        // controls of these classes.
        CIWnd::registerClass(module, L"ManagedEditor", createDiagramControl, nullptr);
        CIWnd::registerClass(
            module, L"ManagedGradient", []() -> CIWnd* { return new BareGradient; }, nullptr);
        map = CreateRParamMap2(block, &panel, module, 1, L"Rollout", new Manager);
        window = item(SplitEditor);
    }

    ~RolloutManager() override
    {
        DestroyRParamMap2(map);
        // The undo list outlives the fixture, so without this the steps of one test would show up
        // in the names that the next one reads.
        GetHold().Flush();
        SetColorDialog(nullptr);
    }

    HWND item(Control id) const { return GetDlgItem(map->GetHWnd(), id); }
    // The cast holds because the window class registered for this control creates nothing but
    // BareGradient.
    BareGradient& gradient() const { return *static_cast<BareGradient*>(CIWnd::fromHandle(item(Gradient))); }

    std::vector<float> column(ParamID id) const
    {
        std::vector<float> values;
        for (int row = 0; row < block->Count(id); ++row)
            values.push_back(block->GetFloat(id, 0, row));
        return values;
    }

    MainWindow mainWindow;
    IRendParams panel{mainWindow.handle};
    IParamBlock2* const block = CreateParameterBlock2(&layout, nullptr); ///< Lives as long as the map.
    IParamMap2* map = nullptr;
};

TEST_F(RolloutManager, SplitStorageKeepsThreeTablesInStepAndMirrorsTheHotPoint)
{
    // No point is hot at first, so there is no coordinate to edit. Adding a point makes it the hot
    // one and enables the box.
    EXPECT_FALSE(IsWindowEnabled(item(CoordinateBox)));
    mouse(WM_LBUTTONDBLCLK, {0.25f, 0.75f});
    pumpMessages();
    EXPECT_THAT(column(Xs), ElementsAre(0, FloatNear(0.25f, 0.01f), 1));
    // The new row has to go in at index 1 of all three tables. The old key types 0 and 1 at the
    // ends show that the neighbors kept theirs.
    EXPECT_THAT(column(KeyTypes), ElementsAre(0, 3, 1));
    EXPECT_TRUE(IsWindowEnabled(item(CoordinateBox)));

    drag({0.25f, 0.75f}, {0.5f, 0.25f});
    EXPECT_THAT(column(Ys), ElementsAre(0, FloatNear(0.25f, 0.02f), 1));
    EXPECT_EQ(block->GetFloat(HotY), column(Ys)[1]);

    pressDelete();
    for (const ParamID id : {Xs, Ys, KeyTypes})
        EXPECT_THAT(column(id), ElementsAre(0, 1));
    // With the hot point deleted there is nothing left to mirror, and the coordinate falls back to
    // 0.
    EXPECT_EQ(block->GetFloat(HotY), 0);
}

TEST_F(RolloutManager, LinkedEditorsAreTransformedInOneStep)
{
    wheel({0.5f, 0.5f}, -1, MK_CONTROL);
    EXPECT_THAT(undoNames(), ElementsAre(L"Transform points"));
    // The zoom by 1.125 is centered on 0.5, so x = 1 moves to 0.5 + 0.5 * 1.125 = 1.0625.
    EXPECT_NEAR(column(Xs)[1], 1.0625f, 0.01f);
    EXPECT_NEAR(block->GetPoint3(Points, 0, 1).x, column(Xs)[1], 1e-5f);
    EXPECT_EQ(block->GetPoint3(Points, 0, 1).y, 1) << "only x is shared";
}

TEST_F(RolloutManager, GradientKeysAreLoadedAndStored)
{
    ASSERT_EQ(gradient().getKey(1).color.g, 1);
    // This changes the control alone. The tables follow when the notification arrives, and its
    // value tells which key is new.
    gradient().setKeyCount(3);
    gradient().setKey(1, {0.5f, {1, 0, 0}});
    gradient().send(PointNotification::PointAdded, 1);
    pumpMessages();

    // Whatever happens between the beginning and the end of a drag becomes one undo step.
    gradient().send(PointNotification::DragBegins, 2);
    gradient().setKey(2, {0.75f, gradient().getKey(2).color});
    gradient().send(PointNotification::PointMoved, 2);
    gradient().send(PointNotification::DragEnds, 2);
    gradient().send(PointNotification::DragBegins, 0);
    // Deleting a key during a drag must give a single step named after the deletion, with no extra
    // step for the drag around it.
    gradient().send(PointNotification::PointDeleted, 0);
    gradient().send(PointNotification::DragEnds, 0);

    // Key 0 is gone, so the red key added at 0.5 and the white one moved from 1 to 0.75 are now
    // rows 0 and 1.
    EXPECT_THAT(column(Positions), ElementsAre(0.5f, 0.75f));
    EXPECT_TRUE(block->GetPoint3(Colors, 0, 0) == Point3(1, 0, 0) && block->GetPoint3(Colors, 0, 1) == Point3(1, 1, 1));
    EXPECT_THAT(undoNames(), ElementsAre(L"Gradient: add point", L"Gradient: drag", L"Gradient: Delete"));
}

TEST_F(RolloutManager, ACancelledColorDialogTakesItsPreviewBack)
{
    // The dialog function below captures nothing, so it gets at the block and the wanted answer
    // through static variables.
    static IParamBlock2* shown;
    static bool confirm;
    shown = block;
    SetColorDialog([](AColor& color, HSVCallback& callback, const WCHAR*) {
        callback.ColorChanged(color = {0, 0.5f, 0});
        // The preview is already in the block while the dialog is still open, which is why
        // cancelling has something to take back.
        EXPECT_EQ(shown->GetPoint3(Colors, 0, 1).y, 0.5f);
        return confirm;
    });

    // Cancelling comes first, so the confirmed round starts from the restored green of 1 and not
    // from a preview left behind.
    for (const bool confirmed : {false, true}) {
        confirm = confirmed;
        EXPECT_EQ(gradient().send(PointNotification::PickKeyColor, 1), confirmed);
        EXPECT_EQ(block->GetPoint3(Colors, 0, 1).y, confirmed ? 0.5f : 1.0f);
    }
}

} // namespace
