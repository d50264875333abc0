#pragma once

#include "maxsdk/user_dlg_proc.h"
#include "thinking_particles/rollouts/control_binding.h"

#include <initializer_list>

namespace CDRUtils {

/// Connects a rollout's curve editors and gradients, of which 3ds Max knows nothing, to its parameter block: loads them
/// when the rollout is updated, writes their edits back, and makes each edit a named undo step. Windows only.
class DGManager : public ParamMap2UserDlgProc {
public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    /// Answers the number of custom controls.
    int Update(TimeValue t, Interval& validity, IParamMap2* map) override;

protected:
    enum class Flag : uint32_t {
        WritingCoordinates = 0x1, ///< A change of the coordinate parameters is our own doing.
        IgnoreNumericEdits = 0x2,
        FirstUpdatePending = 0x4, ///< The next update fits the views; later ones keep them.
        RedrawViews = 0x8,        ///< The curves show in the viewports.
    };

    /// Calls `bindControl` for each control. Runs before every use of the bindings, so they may depend on parameters.
    virtual void bindControls(IParamMap2* map) = 0;

    void bindControl(int controlId, ParamID parameter, ParamID coordinateParameter = ControlBinding::kUnbound,
                     bool splitStorage = false);
    void linkControls(int controlId, std::initializer_list<int> others);
    ControlBinding* findControl(int controlId);

    /// Loads one control now rather than at the next update, and fits its view.
    void reloadControl(TimeValue t, IParamMap2* map, int controlId);

    KUtils::Flags<Flag> flags_;

private:
    /// A control's notification, with what it takes to act on it.
    struct Event {
        const ControlBinding& binding;
        IParamBlock2& block;
        TimeValue t;
        PointNotification code;
        int64_t& value;

        int index() const { return int(value); }
    };

    static BOOL CALLBACK collectControlsProc(HWND child, LPARAM manager);
    void attach(IParamMap2* map);
    void detach();
    void updateControl(TimeValue t, IParamMap2* map, const ControlBinding& binding, bool fit);

    void handleCommonEvent(const Event& event);
    void handleEditorEvent(const Event& event);
    void handleGradientEvent(const Event& event);
    void beginDrag(const ControlBinding& binding);
    void nameDrag(const WCHAR* name);
    void endDrag();
    void shareXRange(const Event& event);
    void storeCoordinates(const Event& event, int index);
    int pickKeyColor(const Event& event);
    void redrawIfWanted() const;

    template <class Visit>
    void forEachLinked(const ControlBinding& binding, Visit visit);

    HWND dialog_ = nullptr;
    Tab<ControlBinding> bindings_;
    const WCHAR* dragName_ = nullptr; ///< What the open drag will be called in the undo list; null without one.
};

} // namespace CDRUtils
