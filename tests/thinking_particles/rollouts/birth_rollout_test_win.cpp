/*
 * Drives the rollouts of the operators through real windows: mouse and key input goes to the smoke
 * curve's editor, and commands and notifications go to the dialog around it. The results are read
 * back from the parameter block and from the undo list, so each test covers the way from the
 * control to the stored value. The fixture opens the rollout of a Birth operator at the start; a
 * test that wants another one closes the current rollout and calls open again, which redirects the
 * helpers to the new dialog.
 */
#include "maxsdk/hold.h"
#include "maxsdk/param_map.h"
#include "tests/thinking_particles/curves/dgm_bytes.h"
#include "tests/thinking_particles/curves/editor_driver_win.h"
#include "tests/thinking_particles/operators/operator_fixture.h"
#include "tests/thinking_particles/rollouts/undo_names_win.h"
#include "thinking_particles/operators/resource.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

using testing::ElementsAre;

/// The rollouts of the loaded library. The smoke curve's editor first shows x from 0.375 to 0.625 and y from 0 to 1.
class Rollout : public OperatorFixture, protected EditorDriver {
protected:
    // Places are fractions of the editor's view, not curve coordinates. The view is 0.25 wide and
    // starts at x = 0.375, so 0.1 stands for x = 0.4, 0.5 for 0.5 and 0.9 for 0.6.
    static constexpr Place kFirstKnot{0.1f, 0}, kPeak{0.5f, 0.99f}, kLastKnot{0.9f, 0};

    Rollout()
    {
        // The panel must be in place before open, which looks for the new dialog among the panel's
        // child windows.
        TP_GetApplication().parameterPanel = &panel;
        open(birth);
    }

    ~Rollout() override { TP_GetApplication().parameterPanel = nullptr; }

    void open(OperatorNode& node)
    {
        node.op().BeginEditParams();
        dialog = FindWindowExW(panel.window, nullptr, nullptr, node.op().GetName());
        window = item(IDC_SMOKE_CURVE);
        pumpMessages();
    }

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    void tell(int id, int code) const { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(item(id))); }

    // The smoke curve as stored, three rows for each knot: left handle, knot, right handle. Knot k
    // is therefore row 3 * k + 1, which makes the peak row 4. Waiting messages are handled first,
    // so that edits still under way are in the result.
    std::vector<Point3> table()
    {
        pumpMessages();
        std::vector<Point3> points;
        for (int row = 0; row < birth.parameters().Count(BirthParams::kSmoke.tableId); ++row)
            points.push_back(birth.parameters().GetPoint3(BirthParams::kSmoke.tableId, 0, row));
        return points;
    }

    std::vector<std::wstring> groupList() const
    {
        std::vector<std::wstring> names;
        // The number of names found so far is also the next index to ask for. The loop ends at the
        // first index past the list, which for an empty list is 0.
        for (WCHAR name[64]; ComboBox_GetLBText(item(IDC_GROUP), names.size(), name) != CB_ERR;)
            names.push_back(name);
        return names;
    }

    MainWindow mainWindow;
    IRendParams panel{mainWindow.handle};
    OperatorNode& birth = addOperator("Birth");
    HWND dialog = nullptr;
    // Filled before the constructor's body opens the rollout, so it holds the curve as it was
    // before any editing. It needs birth and must stay declared after it.
    const std::vector<Point3> bump = table();
};

TEST_F(Rollout, ADragIsOneUndoStepAndTheEditorFollowsTheUndo)
{
    // The second round grabs the peak at its old place again, which works only if the editor has
    // taken over the undone curve.
    for (int attempt = 0; attempt < 2; ++attempt) {
        mouse(WM_LBUTTONDOWN, kPeak);
        mouse(WM_MOUSEMOVE, {0.3f, 0.3f});
        mouse(WM_MOUSEMOVE, {0.6f, 0.49f});
        mouse(WM_LBUTTONUP, {0.6f, 0.49f});
        EXPECT_THAT(undoNames(), ElementsAre(L"Diagram: drag"));
        // The drop at 0.6 of the view is x = 0.375 + 0.6 * 0.25 = 0.525. The handle in row 5 keeps
        // its distance of 0.025 to the knot.
        EXPECT_THAT(table()[4], IsNear(Point3(0.525f, 0.5f, 0), 0.02f));
        EXPECT_THAT(table()[5] - table()[4], IsNear(Point3(0.025f, 0, 0), 1e-6f));

        GetHold().Undo();
        EXPECT_EQ(table(), bump);
    }
}

TEST_F(Rollout, ADragEndsWhenTheMouseOrTheRolloutIsLost)
{
    mouse(WM_LBUTTONDOWN, kPeak);
    EXPECT_TRUE(GetHold().Holding());
    // Losing the capture closes the open undo step. It stays in the list without a name, the curve
    // is unchanged, and the next mouse move no longer drags anything.
    ReleaseCapture();
    EXPECT_THAT(undoNames(), ElementsAre(L""));
    mouse(WM_MOUSEMOVE, {0.5f, 0.5f});
    EXPECT_EQ(table(), bump);

    mouse(WM_LBUTTONDOWN, kPeak);
    // The undo hold is shared by the whole process, so a rollout that closes in the middle of a
    // drag must not leave it open.
    birth.op().EndEditParams(true);
    EXPECT_FALSE(GetHold().Holding());
}

TEST_F(Rollout, AddingAKnotStoresTheNeighboringHandleThatItShortens)
{
    mouse(WM_LBUTTONDBLCLK, {0.55f, 0.5f});
    ASSERT_EQ(table().size(), 12u);
    // The new knot lands at x = 0.375 + 0.55 * 0.25 = 0.5125 and becomes row 7. The peak's right
    // handle reached to 0.525, past the new knot, so it is cut back to 0.5125 and stored that way.
    EXPECT_THAT(table()[7], IsNear(Point3(0.5125f, 0.5f, 0), 0.01f));
    EXPECT_NEAR(table()[5].x, table()[7].x, 1e-6f);
    EXPECT_THAT(undoNames(), ElementsAre(L"Diagram: add point"));
    GetHold().Undo();
    EXPECT_EQ(table(), bump);
}

TEST_F(Rollout, DeletingEveryKnotIsOneStepAndKeepsOne)
{
    for (const Place knot : {kFirstKnot, kPeak, kLastKnot})
        click(knot, MK_CONTROL);
    pressDelete();
    // The second press finds a single knot left, changes nothing and adds no undo step.
    pressDelete();
    EXPECT_EQ(table(), std::vector(bump.begin(), bump.begin() + 3));
    EXPECT_THAT(undoNames(), ElementsAre(L"Diagram: Delete"));
}

TEST_F(Rollout, TypedCoordinatesMoveTheHotKnot)
{
    click(kPeak, MK_CONTROL);
    // Refused input shows the message and leaves neither a change nor an undo step. The next
    // answer shows that a y far outside the view is accepted.
    answer(Command::EditMark, L"Coordinates", L"x=nan y=1", L"Invalid input");
    EXPECT_EQ(table(), bump);
    answer(Command::EditMark, L"Coordinates", L"x=0.48 y=2.5");
    EXPECT_THAT(table()[4], IsNear(Point3(0.48f, 2.5f, 0), 1e-6f));
    EXPECT_THAT(undoNames(), ElementsAre(L"Diagram: numeric edit"));
}

TEST_F(Rollout, OnlyAZoomWithCtrlRewritesTheTableAndResetFitsTheViewAgain)
{
    wheel({0.5f, 0.5f}, -1);
    EXPECT_EQ(table(), bump);
    wheel({0.5f, 0.5f}, -1, MK_CONTROL);
    // The outer knots were 0.6 - 0.4 = 0.2 apart, and one notch of the wheel stretches that by
    // 1.125.
    EXPECT_NEAR(table()[7].x - table()[1].x, 0.2f * 1.125f, 1e-5f);
    EXPECT_THAT(undoNames(), ElementsAre(L"Transform points"));

    tell(IDC_SMOKE_RESET, BN_CLICKED);
    EXPECT_EQ(table(), bump);
    // The peak can be grabbed at its first place only if the reset has also restored the view.
    drag(kPeak, {0.5f, 0.49f});
    EXPECT_NEAR(table()[4].y, 0.5f, 0.02f);
}

TEST_F(Rollout, CurvesGoToFilesAndBack)
{
    const TestSupport::TempDir folder;
    const auto pathOf = [&](const WCHAR* name) { return (folder.path() / name).make_preferred().wstring(); };
    // The name is given without an extension, and the file is expected to get ".dgm".
    answer(Command::SaveToFile, L"Save As", pathOf(L"bump"));
    EXPECT_EQ(TestSupport::readFile(folder.file("bump.dgm")).size(), 154u);

    command(Command::ClearAll);
    // Clearing leaves one knot at (2, 0.5) with a handle one unit to each side, not an empty
    // table.
    const std::vector<Point3> cleared = {{1, 0.5f, 0}, {2, 0.5f, 0}, {3, 0.5f, 0}};
    // A file cut off after 60 bytes is refused as a whole: the table keeps its rows and no undo
    // step appears.
    TestSupport::writeFile(folder.file("cut.dgm"), TestSupport::bezierDgm().substr(0, 60));
    answer(Command::LoadFromFile, L"Open", pathOf(L"cut.dgm"), L"Diagram control: Invalid file");
    EXPECT_EQ(table(), cleared);

    answer(Command::LoadFromFile, L"Open", pathOf(L"bump.dgm"));
    ASSERT_EQ(table().size(), 9u);
    EXPECT_THAT(table()[5], IsNear(bump[5], 1e-6f));
    EXPECT_THAT(undoNames(), ElementsAre(L"Clear points", L"Load points"));
}

TEST_F(Rollout, TheGroupListFollowsTheSystemAndSetsTheGroup)
{
    PGroup& sparks = system.addGroup(L"Sparks");
    EXPECT_THAT(groupList(), ElementsAre(L"All", L"Sparks"));
    for (const int index : {0, 1}) {
        ComboBox_SetCurSel(item(IDC_GROUP), index);
        // Selecting an entry from code sends no notification, so the one that a user's choice
        // would cause is sent by hand.
        tell(IDC_GROUP, CBN_SELCHANGE);
        Tab<PGroup*> used;
        birth.op().EnumDyn(&birth, DynMessage::ListUsedGroups, &used);
        // Entry 0 is "All" and uses no group, so Find gives -1 and the count is 0; entry 1 is the
        // group itself, found at 0.
        EXPECT_EQ(used.Find(&sparks), index - 1);
        EXPECT_EQ(used.Count(), index);
    }

    birth.op().EndEditParams(true);
    // Added while no rollout is open, so the group can get into the list only when the rollout is
    // built again.
    system.addGroup(L"Rain");
    open(birth);
    EXPECT_EQ(groupList().size(), 3u);
    EXPECT_EQ(ComboBox_GetCurSel(item(IDC_GROUP)), 1);
    birth.op().EndEditParams(true);

    OperatorNode orphan(*library.create("OP_CindraTPBirth"));
    open(orphan);
    EXPECT_THAT(groupList(), ElementsAre()) << "an operator outside any system";
    orphan.op().DeleteMe();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(Rollout, EveryParameterHasItsControlsAndTheyEditIt)
{
    // The loop opens another Birth, and open finds a dialog by its operator's name, so the first
    // one must be gone by then.
    birth.op().EndEditParams(true);
    INode& simulator = addSimulator({});
    for (const char* kind : {"Birth", "Sample", "Force"}) {
        OperatorNode& node = addOperator(kind);
        IParamBlock2& block = node.parameters();
        open(node);
        for (int index = 0; index < block.NumParams(); ++index) {
            const ParamDef& parameter = block.GetDesc()->GetParamDefByIndex(index);
            const auto [control, arrows] = parameter.ui.controls;
            SCOPED_TRACE(parameter.name);
            if (parameter.ui.type == ControlType::Spinner) {
                SetWindowTextW(item(control), L"42");
                // Text set from code does not count as an edit, so the mark that typing would
                // leave is set here.
                Edit_SetModify(item(control), TRUE);
                tell(control, EN_KILLFOCUS);
                // A delta of -1 is the upper arrow: it raises a whole number from 42 to 43 and a
                // fraction from 42 to 42.1.
                NMUPDOWN up{{item(arrows), UINT_PTR(arrows), UDN_DELTAPOS}, 0, -1};
                SendMessageW(dialog, WM_NOTIFY, arrows, LPARAM(&up));
                EXPECT_FLOAT_EQ(block.GetFloat(parameter.id), parameter.type == ParamType::Int ? 43 : 42.1f);
                EXPECT_NE(item(arrows), nullptr);
            } else if (parameter.ui.type == ControlType::CheckBox) {
                Button_SetCheck(item(control), !Button_GetCheck(item(control)));
                tell(control, BN_CLICKED);
                EXPECT_NE(block.GetInt(parameter.id), parameter.initial.i);
            } else if (!parameter.isTable) {
                EXPECT_NE(item(control), nullptr);
            }
        }

        tell(IDC_PICK_SIMULATOR, BN_CLICKED);
        // The button has only started the pick; this call plays the user's click on the node and
        // tells whether it was accepted.
        EXPECT_TRUE(PickNodeInViewport(&simulator));
        pumpMessages();
        EXPECT_EQ(textOf(item(IDC_PICK_SIMULATOR)), L"Fire001");
        node.op().EndEditParams(true);
    }
}

} // namespace
