#pragma once

#include "thinking_particles/operators/birth.h"
#include "thinking_particles/rollouts/dg_manager.h"

/// The Birth operator's rollout: its four curve editors with their Reset buttons, and the Group list.
/// One instance serves every Birth operator, since only one is edited at a time.
class ThinkingParticleBirth::UIManager final : public CDRUtils::DGManager, public Rollout {
public:
    static UIManager instance;

    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void DeleteThis() override {}

    ParamMap2UserDlgProc* dialogProcedure() override { return this; }
    void opened(ThinkingParticleBirth& birth, IParamMap2& map) override;
    void closed(ThinkingParticleBirth& birth) override;
    void groupsChanged(ThinkingParticleBirth& birth) override;

private:
    void bindControls(IParamMap2* map) override;
    void fillGroupCombo();

    ThinkingParticleBirth* current_ = nullptr;
    OwnerReply reply_;
    HWND groupList_ = nullptr;
};
