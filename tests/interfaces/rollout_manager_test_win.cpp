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
    expectSlots({
        {"DlgProc", 1, hostSlotOf(&M::DlgProc, kDestructor)},
        {"DeleteThis", 2, hostSlotOf(&M::DeleteThis, kDestructor)},
        {"SetThing", 3, hostSlotOf(&P::SetThing, kDestructor)},
        {"Update with validity", 4,
         hostSlotOf(static_cast<int (P::*)(TimeValue, Interval&, IParamMap2*)>(&P::Update), kDestructor)},
        {"Update", 5, hostSlotOf(static_cast<void (P::*)(TimeValue)>(&P::Update), kDestructor)},
        {"SetParamBlock", 6, hostSlotOf(&P::SetParamBlock, kDestructor)},
        {"bindControls", 7, hostSlotOf(&M::bindControls, kDestructor)},
    });
    EXPECT_EQ(compilerSlotOf(&M::DlgProc), 2) << "the destructor takes the two entries before it";
}

} // namespace
