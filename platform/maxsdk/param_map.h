#pragma once

#include "maxsdk/param_block.h"

#include <windows.h>

class ParamMap2UserDlgProc;

/// A panel that takes rollouts.
struct IRendParams {
    HWND window = nullptr;
};

/// An open rollout: a dialog whose controls show and edit a parameter block, as the block's `ParamUI` entries say.
/// After a change to the block the controls are updated from the message loop, never during the change.
class IParamMap2 {
public:
    virtual HWND GetHWnd() const = 0;
    virtual IParamBlock2* GetParamBlock() const = 0;
    virtual void SetParamBlock(IParamBlock2* block) = 0;
    /// A different procedure that was set before gets its `DeleteThis`, as the last one does when the map goes.
    virtual void SetUserDlgProc(ParamMap2UserDlgProc* procedure) = 0;
    /// Enables or greys the controls of one parameter.
    virtual void Enable(ParamID id, bool enabled) = 0;

protected:
    ~IParamMap2() = default;
};

/// Opens dialog `dialogId` of `module` in a panel. Null without a panel, and on a system without windows.
IParamMap2* CreateRParamMap2(IParamBlock2* block, IRendParams* panel, HINSTANCE module, int dialogId,
                             const WCHAR* title, ParamMap2UserDlgProc* procedure = nullptr, int category = 5000);
void DestroyRParamMap2(IParamMap2* map);

/// Plays a click on `node` in a viewport. Answers whether a pressed pick button took it.
bool PickNodeInViewport(INode* node);
