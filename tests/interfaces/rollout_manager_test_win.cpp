// The rollout procedure of the Birth operator as 3ds Max calls it. Rollouts exist in the Windows build only.
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "thinking_particles/rollouts/dg_manager.h"

#include <gtest/gtest.h>

namespace {

using namespace Interfaces;

struct ExposedManager : CDRUtils::DGManager {
    using DGManager::bindControls;
};

TEST(DGManager, KeepsTheSlotOrderOfARolloutProcedure)
{
    using M = ExposedManager;
    using P = ParamMap2UserDlgProc;
    constexpr std::ptrdiff_t kDestructor = 0;
    const auto updateWithValidity = static_cast<int (P::*)(TimeValue, Interval&, IParamMap2*)>(&P::Update);
    const auto update = static_cast<void (P::*)(TimeValue)>(&P::Update);
    const std::ptrdiff_t updates[] = {compilerSlotOf(updateWithValidity), compilerSlotOf(update)};
    expectSlots({
        {"DlgProc", 1,
         hostSlotOf(withSignature<INT_PTR(TimeValue, IParamMap2*, HWND, UINT, WPARAM, LPARAM)>(&M::DlgProc),
                    kDestructor)},
        {"DeleteThis", 2, hostSlotOf(withSignature<void()>(&M::DeleteThis), kDestructor)},
        {"SetThing", 3, hostSlotOf(withSignature<void(ReferenceTarget*)>(&P::SetThing), kDestructor)},
        {"Update with validity", 4, hostSlotOfOverload(updateWithValidity, kDestructor, updates)},
        {"Update", 5, hostSlotOfOverload(update, kDestructor, updates)},
        {"SetParamBlock", 6, hostSlotOf(withSignature<void(IParamBlock2*)>(&P::SetParamBlock), kDestructor)},
        {"bindControls", 7, hostSlotOf(withSignature<void(IParamMap2*)>(&M::bindControls), kDestructor)},
        {"the procedure's length", 7, hostTableLength<P>(kDestructor)},
        {"the manager's length", 8, hostTableLength<CDRUtils::DGManager>(kDestructor)},
    });
    EXPECT_EQ(compilerSlotOf(&M::DlgProc), 2) << "the destructor takes the two entries before it";
}

} // namespace
