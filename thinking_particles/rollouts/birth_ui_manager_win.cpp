/*
 * Serves the open Birth rollout: it ties four curve editors to their tables, restores a curve when
 * its Reset button is pressed, and hands the chosen group to the operator. Curve edits go through
 * the base manager's DlgProc, while the buttons and the list are handled here. The group code
 * depends on current_, which opened sets and closed clears.
 */
#include "thinking_particles/rollouts/birth_ui_manager.h"

#include "thinking_particles/operators/resource.h"
#include "tpsdk/group.h"

#include <windowsx.h>

namespace {

struct CurveControls {
    BirthParams::Curve curve;
    int editor;
    int resetButton;
};

constexpr CurveControls kCurveControls[] = {
    {BirthParams::kTemperature, IDC_TEMPERATURE_CURVE, IDC_TEMPERATURE_RESET},
    {BirthParams::kSmoke, IDC_SMOKE_CURVE, IDC_SMOKE_RESET},
    {BirthParams::kSpeed, IDC_SPEED_CURVE, IDC_SPEED_RESET},
    {BirthParams::kFuel, IDC_FUEL_CURVE, IDC_FUEL_RESET},
};

/// The first item is the root group, which holds every particle anyway, and so stands for no group.
PGroup* chosenGroup(HWND list)
{
    const int index = ComboBox_GetCurSel(list);
    // No selection gives -1 and the root 0, so both yield null; index 2 yields the pointer that
    // fillGroupCombo stored with the third item.
    return index > 0 ? reinterpret_cast<PGroup*>(ComboBox_GetItemData(list, index)) : nullptr;
}

} // namespace

ThinkingParticleBirth::UIManager ThinkingParticleBirth::UIManager::instance;

void ThinkingParticleBirth::UIManager::bindControls(IParamMap2*)
{
    for (const CurveControls& controls : kCurveControls)
        bindControl(controls.editor, controls.curve.tableId);
}

INT_PTR ThinkingParticleBirth::UIManager::DlgProc(TimeValue t, IParamMap2* map, HWND dialog, UINT message,
                                                  WPARAM wParam, LPARAM lParam)
{
    DGManager::DlgProc(t, map, dialog, message, wParam, lParam);
    if (message != WM_COMMAND)
        return 0;

    const auto birth = [&] { return static_cast<ThinkingParticleBirth*>(map->GetParamBlock()->GetOwner()); };
    if (LOWORD(wParam) == IDC_GROUP && HIWORD(wParam) == CBN_SELCHANGE)
        birth()->setGroup(chosenGroup(GetDlgItem(dialog, IDC_GROUP)));
    for (const CurveControls& controls : kCurveControls) {
        if (LOWORD(wParam) == controls.resetButton) {
            birth()->resetDiagram(controls.curve);
            // The editor holds its own points, so it would go on showing the old curve until it is
            // loaded again.
            reloadControl(t, map, controls.editor);
        }
    }
    return 0;
}

void ThinkingParticleBirth::UIManager::opened(ThinkingParticleBirth& birth, IParamMap2& map)
{
    current_ = &birth;
    groupList_ = GetDlgItem(map.GetHWnd(), IDC_GROUP);
    reply_ = {};
    // The reply is passed by its address, so it must be cleared before this call and read only
    // after it.
    birth.NotifyDependents(kForever, PartID(&reply_), kFindOwnerMessage, SClass_ID::Any, true);
    fillGroupCombo();
}

void ThinkingParticleBirth::UIManager::closed(ThinkingParticleBirth& birth)
{
    // A close that arrives after another operator has opened must leave that one's state alone.
    if (&birth == current_) {
        current_ = nullptr;
        groupList_ = nullptr;
        reply_ = {};
    }
}

void ThinkingParticleBirth::UIManager::groupsChanged(ThinkingParticleBirth& birth)
{
    if (&birth == current_)
        fillGroupCombo();
}

void ThinkingParticleBirth::UIManager::fillGroupCombo()
{
    Tab<PGroup*> groups;
    if (reply_.groupOwner)
        reply_.groupOwner->EnumDyn(nullptr, DynMessage::ListGroups, &groups);

    ComboBox_ResetContent(groupList_);
    for (PGroup* const group : groups)
        ComboBox_SetItemData(groupList_, ComboBox_AddString(groupList_, group->GetName()), group);
    // A result of -1, for no group or one that is not listed, becomes 0, the root. The position in
    // groups doubles as the list index, so the list must keep the order of insertion.
    ComboBox_SetCurSel(groupList_, std::max(groups.Find(current_->group()), 0));
}
