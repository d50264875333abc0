/*
 * Carries edits between a rollout's custom controls and its parameter block. Update and each
 * control notification start with attach, which collects the dialog's controls into bindings_ and
 * has the subclass bind them to parameters. DlgProc then packs the notification into an Event and
 * passes it to the common handler, and after that to the one for editors or gradients. A drag is
 * one undo step, held open from beginDrag to endDrag and named on the way, while single edits such
 * as an added point use an UndoStep.
 */
#include "thinking_particles/rollouts/dg_manager.h"

#include "maxsdk/color_dialog.h"
#include "maxsdk/core.h"
#include "maxsdk/hold.h"

#include <algorithm>

namespace CDRUtils {
namespace {

constexpr const WCHAR* kColorDialogTitle = L"Gradient Color";

/// Makes the changes of a scope one undo step.
class UndoStep {
public:
    // Begin and Accept must pair up, which is why the class cannot be copied: a copy would accept
    // the same step a second time.
    explicit UndoStep(const WCHAR* name) : name_(name) { GetHold().Begin(); }
    UndoStep(const UndoStep&) = delete;
    ~UndoStep() { GetHold().Accept(name_); }

private:
    const WCHAR* name_;
};

/// Shows each colour that the user tries for a gradient key.
class CLB final : public HSVCallback {
public:
    CLB(const ControlBinding& binding, IParamBlock2& block, int key, TimeValue t)
        : binding_(binding), block_(block), key_(key), t_(t)
    {}

    void ColorChanged(const AColor& color) override
    {
        GradientControl& gradient = *binding_.gradient();
        // The key's position is read back from the control, so that only the colour changes.
        gradient.setKey(key_, {gradient.getKey(key_).position, {color.r, color.g, color.b}});
        binding_.storeControlPoint(block_, key_, t_);
        gradient.rebuild();
        GetCOREInterface()->RedrawViews();
    }

private:
    // Held by value, so that it does not depend on bindings_, which detach empties, while the
    // colour dialog is open.
    ControlBinding binding_;
    IParamBlock2& block_;
    int key_;
    TimeValue t_;
};

int pickColor(uint32_t color)
{
    struct NoPreview final : HSVCallback {
    } noPreview;
    return HSVDlg_Do(GetCOREInterface()->GetMAXHWnd(), &color, &noPreview, kColorDialogTitle);
}

} // namespace

INT_PTR DGManager::DlgProc(TimeValue t, IParamMap2* map, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Windows can reuse handles, so a new dialog may have the same one as the last. attach
        // would then see no change and keep bindings to controls that are gone.
        detach();
        attach(map);
    } else if (message == WM_DESTROY && dialog == dialog_) {
        detach();
    } else if (message == WM_PAINT && dialog == dialog_) {
        // The focus frames lie on the dialog, which has just been painted over.
        for (const ControlBinding& binding : bindings_)
            SendMessageW(binding.control->handle(), WM_NCPAINT, 1, 0);
    } else if (message == WM_NOTIFY && CIWnd::fromHandle(reinterpret_cast<NMHDR*>(lParam)->hwndFrom)) {
        attach(map);
        const ControlBinding* const binding = findControl(int(wParam));
        if (!binding || !binding->isBound() || !binding->points())
            return 0;

        // The value follows the standard header only in a CIWnd's notification, so the sender had
        // to be checked before this cast. Binding by reference lets a handler answer the control
        // through `value`, as the colour pickers do.
        auto& [header, value] = *reinterpret_cast<CIWnd::Notification*>(lParam);
        const Event event{*binding, *map->GetParamBlock(), t, PointNotification(header.code), value};
        handleCommonEvent(event);
        if (binding->editor())
            handleEditorEvent(event);
        else if (binding->gradient())
            handleGradientEvent(event);
    }
    return 0;
}

/// One manager may serve several rollouts in turn, so every use begins by making sure whose controls it knows.
void DGManager::attach(IParamMap2* map)
{
    if (dialog_ != map->GetHWnd()) {
        detach();
        dialog_ = map->GetHWnd();
        flags_.set(Flag::FirstUpdatePending);
        EnumChildWindows(dialog_, collectControlsProc, LPARAM(this));
    }
    bindControls(map);
}

void DGManager::detach()
{
    // An open drag holds an undo step and confines the cursor, so it must end before the controls
    // are forgotten.
    endDrag();
    bindings_.SetCount(0);
    dialog_ = nullptr;
}

BOOL CALLBACK DGManager::collectControlsProc(HWND child, LPARAM manager)
{
    if (CIWnd* const control = CIWnd::fromHandle(child))
        reinterpret_cast<DGManager*>(manager)->bindings_.Append({.control = control, .controlId = GetDlgCtrlID(child)});
    return TRUE;
}

ControlBinding* DGManager::findControl(int controlId)
{
    // The result points into bindings_ and goes stale as soon as detach empties the table.
    const auto found = std::ranges::find(bindings_, controlId, &ControlBinding::controlId);
    return found == bindings_.end() ? nullptr : found;
}

void DGManager::bindControl(int controlId, ParamID parameter, ParamID coordinateParameter, bool splitStorage)
{
    // An id that the dialog does not have is passed over.
    if (ControlBinding* const binding = findControl(controlId)) {
        binding->parameter = parameter;
        binding->coordinateParameter = coordinateParameter;
        binding->splitStorage = splitStorage;
    }
}

void DGManager::linkControls(int controlId, std::initializer_list<int> others)
{
    if (ControlBinding* const binding = findControl(controlId)) {
        // Bindings are renewed again and again, so the old links go first. Three ids leave the
        // fourth entry at 0, which ends the list; ids beyond the eighth are dropped.
        auto& linked = binding->linkedControls = {};
        std::copy_n(others.begin(), std::min(others.size(), linked.size()), linked.begin());
    }
}

// Goes one level deep: the links of a linked control are not followed, and a control that is
// absent or has no points is skipped.
template <class Visit>
void DGManager::forEachLinked(const ControlBinding& binding, Visit visit)
{
    for (const int controlId : binding.linkedControls) {
        if (controlId == 0)
            break;
        if (const ControlBinding* const linked = findControl(controlId); linked && linked->points())
            visit(*linked);
    }
}

int DGManager::Update(TimeValue t, Interval&, IParamMap2* map)
{
    attach(map);
    for (const ControlBinding& binding : bindings_)
        updateControl(t, map, binding, flags_.has(Flag::FirstUpdatePending));
    // Cleared only after the loop, so that every control of the rollout gets its first fit.
    flags_.clear(Flag::FirstUpdatePending);
    return bindings_.Count();
}

void DGManager::reloadControl(TimeValue t, IParamMap2* map, int controlId)
{
    attach(map);
    if (const ControlBinding* const binding = findControl(controlId))
        updateControl(t, map, *binding, true);
}

void DGManager::updateControl(TimeValue t, IParamMap2* map, const ControlBinding& binding, bool fit)
{
    MultiPoint* const points = binding.points();
    if (!points)
        return;

    // A control without a table stays in the rollout but takes no input.
    EnableWindow(points->handle(), binding.isBound());
    if (binding.isBound()) {
        binding.load(*map->GetParamBlock(), t);
        // Fitting has to follow loading, because the view depends on the points.
        if (fit)
            points->fitInView();
        if (fit && binding.editor())
            binding.editor()->updateSmoothFlags();
    }
    points->invalidate();

    if (binding.coordinateParameter != ControlBinding::kUnbound) {
        // Without a hot point, typed coordinates would have nothing to act on.
        const bool editable = binding.isBound() && points->hotPoint() != MultiPoint::kNoPoint;
        map->Enable(binding.coordinateParameter, editable);
        map->Enable(binding.coordinateParameter + 1, editable);
    }
}

void DGManager::handleCommonEvent(const Event& event)
{
    switch (event.code) {
    case PointNotification::DragBegins:
        return beginDrag(event.binding);
    case PointNotification::DragEnds:
        return endDrag();
    case PointNotification::ViewChanged:
        return shareXRange(event);
    case PointNotification::PointsReplaced: {
        {
            // The inner scope closes the undo step before the coordinates are reset, which keeps
            // that write out of it. A nonzero value stands for loaded points, 0 for cleared ones.
            const UndoStep step(event.value ? L"Load points" : L"Clear points");
            event.binding.storeControlPoints(event.block, true);
        }
        storeCoordinates(event, MultiPoint::kNoPoint);
        return redrawIfWanted();
    }
    case PointNotification::ValuesStopFollowing: {
        // shareXRange can change the values of linked controls without writing their tables. They
        // are written here together with the sender's, so that one undo takes all of them back.
        const UndoStep step(L"Transform points");
        event.binding.storeControlPoints(event.block, false);
        forEachLinked(event.binding,
                      [&](const ControlBinding& linked) { linked.storeControlPoints(event.block, false); });
        return redrawIfWanted();
    }
    default:
        return;
    }
}

void DGManager::handleEditorEvent(const Event& event)
{
    const ControlBinding& binding = event.binding;
    const int hotPoint = binding.editor()->hotPoint();
    if (event.code == PointNotification::PointMoved) {
        // There is no UndoStep here, because beginDrag has already opened the hold that gathers
        // all the moves of a drag.
        nameDrag(L"Diagram: drag");
        binding.storeControlPoint(event.block, event.index(), event.t);
        // Points other than the hot one can move too, and must not replace its coordinates.
        if (event.index() == hotPoint)
            storeCoordinates(event, hotPoint);
    } else if (event.code == PointNotification::PointAdded) {
        const UndoStep step(L"Diagram: add point");
        binding.insertPoint(event.block, event.index(), event.t);
    } else if (event.code == PointNotification::PointDeleted) {
        nameDrag(L"Diagram: Delete");
        binding.deletePoint(event.block, event.index());
    } else if (event.code == PointNotification::PointEdited && !flags_.has(Flag::IgnoreNumericEdits)) {
        const UndoStep step(L"Diagram: numeric edit");
        binding.storeControlPoint(event.block, event.index(), event.t);
        storeCoordinates(event, hotPoint);
    } else if (event.code == PointNotification::HotPointChanged) {
        storeCoordinates(event, event.index());
    }
}

void DGManager::handleGradientEvent(const Event& event)
{
    const ControlBinding& binding = event.binding;
    // Read again for each event, so a changed gamma setting counts from the next one; 1 leaves the
    // colours uncorrected.
    binding.gradient()->displayGamma = GetGammaMgr().enabled ? GetGammaMgr().displayGamma : 1.0f;

    if (event.code == PointNotification::PointMoved) {
        nameDrag(L"Gradient: drag");
        binding.storeControlPoint(event.block, event.index(), event.t);
    } else if (event.code == PointNotification::PointAdded) {
        const UndoStep step(L"Gradient: add point");
        binding.insertPoint(event.block, event.index(), event.t);
    } else if (event.code == PointNotification::PointDeleted) {
        nameDrag(L"Gradient: Delete");
        binding.deletePoint(event.block, event.index());
    } else if (event.code == PointNotification::PointEdited) {
        const UndoStep step(L"Gradient: color changed");
        binding.storeControlPoint(event.block, event.index(), event.t);
        redrawIfWanted();
    } else if (event.code == PointNotification::PickColor) {
        event.value = pickColor(uint32_t(event.value));
    } else if (event.code == PointNotification::PickKeyColor) {
        event.value = pickKeyColor(event);
    }
}

void DGManager::beginDrag(const ControlBinding& binding)
{
    // Closes a drag whose end was never reported, so that each Begin keeps its own Accept.
    endDrag();
    // Any non-null name marks the drag as open; this one stays empty until a move or a deletion
    // supplies the real one.
    dragName_ = L"";
    GetHold().Begin();

    RECT area;
    GetWindowRect(binding.control->handle(), &area);
    // Clipping applies to the whole desktop, so endDrag must lift it again.
    ClipCursor(&area);
}

void DGManager::nameDrag(const WCHAR* name)
{
    // The last name wins: a drag that moves a point and then deletes it is listed as a deletion.
    // Without an open drag the call does nothing.
    if (dragName_)
        dragName_ = name;
}

void DGManager::endDrag()
{
    if (!dragName_)
        return;
    // dragName_ is already null when Accept runs, so a nested call finds no drag to end.
    GetHold().Accept(std::exchange(dragName_, nullptr));
    redrawIfWanted();
    ClipCursor(nullptr);
}

void DGManager::shareXRange(const Event& event)
{
    const AxisRange range = event.binding.points()->getAxisRange(Axis::X);
    // The linked controls must treat their values as the sender did: either the values move with
    // the axis, or they stay and the curve is drawn anew for the new range.
    const bool valuesFollow = KUtils::Flags<ViewChange>::fromBits(uint32_t(event.value)).has(ViewChange::ValuesFollow);
    forEachLinked(event.binding, [&](const ControlBinding& linked) {
        linked.points()->setAxisRange(Axis::X, range, false,
                                      valuesFollow ? Follow::ValuesFollowCurve : Follow::CurveFollowsValues);
        linked.points()->invalidate();
    });
}

/// Mirrors one of an editor's points, or (0, 0) for none, in the coordinate parameters.
void DGManager::storeCoordinates(const Event& event, int index)
{
    const ParamID parameter = event.binding.coordinateParameter;
    if (parameter == ControlBinding::kUnbound)
        return;

    const CDiagramControl* const editor = event.binding.editor();
    // The index may be kNoPoint, and a gradient has no editor; both end up as zeros.
    const bool exists = editor && index >= 0 && index < editor->getPointCount();
    const Vec2f value = exists ? editor->diagram().values[index] : Vec2f{};
    // The flag must cover both writes and nothing more, or later edits of these fields would also
    // pass for the manager's own.
    flags_.set(Flag::WritingCoordinates);
    event.block.SetValue(parameter, event.t, value.x);
    event.block.SetValue(parameter + 1, event.t, value.y);
    flags_.clear(Flag::WritingCoordinates);
}

int DGManager::pickKeyColor(const Event& event)
{
    const KUtils::Color before = event.binding.gradient()->getKey(event.index()).color;
    const AColor original(before.r, before.g, before.b);
    AColor color = original;
    CLB preview(event.binding, event.block, event.index(), event.t);
    const int answer = HSVDlg_Do(GetCOREInterface()->GetMAXHWnd(), &color, &preview, kColorDialogTitle);
    // The preview has already written each colour that was tried, so declining must undo that: an
    // answer of 0 stores the original again, any other answer the final colour.
    preview.ColorChanged(answer ? color : original);
    return answer;
}

void DGManager::redrawIfWanted() const
{
    if (flags_.has(Flag::RedrawViews))
        GetCOREInterface()->RedrawViews();
}

} // namespace CDRUtils
