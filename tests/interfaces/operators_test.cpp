// What the operator library exchanges with the main plug-in, and what Thinking Particles and 3ds Max call of it.
#include "max/main_plugin/simulator_cache_interface.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "thinking_particles/exports.h"
#include "thinking_particles/operators/birth.h"
#include "thinking_particles/operators/force.h"
#include "thinking_particles/operators/frame_loader.h"
#include "thinking_particles/operators/sample.h"
#include "tpsdk/application.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

using namespace Interfaces;

/// The slots of the operations that a class replaces, in the order in which its table holds them. The tables of the
/// bases belong to 3ds Max and Thinking Particles; what the operator library relies on is this order.
void expectInSlotOrder(const std::vector<Slot>& overrides)
{
    for (std::size_t i = 1; i < overrides.size(); ++i)
        EXPECT_LT(overrides[i - 1].compiled, overrides[i].compiled)
            << overrides[i - 1].name << " comes before " << overrides[i].name;
}

// Each export with the type that the main plug-in binds it as.
#define EXPECT_EXPORT(name, ...) static_assert(std::is_same_v<decltype(&name), __VA_ARGS__>, #name)

EXPECT_EXPORT(getTPOperatorsClassDesc, void (*)(ClassDesc2**, ClassDesc2**, ClassDesc2**));
EXPECT_EXPORT(isTPVersionSupported, bool (*)());
EXPECT_EXPORT(registerTPOperators, void (*)());
EXPECT_EXPORT(setFrameLoader, void (*)(FrameLoader*));
EXPECT_EXPORT(releaseCachedFrames, void (*)());

// The registration calls the sub-class manager's first virtual operation; the manager has no virtual destructor
// before it.
TEST(SubClassManager, RegistersAnOperatorThroughTheFirstSlot)
{
    EXPECT_EQ(compilerSlotOf(&SubClassManager::RegisterClass), 0);
    static_assert(!std::has_virtual_destructor_v<SubClassManager>);
    static_assert(std::is_same_v<decltype(&SubClassManager::RegisterClass),
                                 void (SubClassManager::*)(uint32_t, ClassDesc2*, int)>);
}

TEST(FrameLoader, KeepsTheSlotOrderOfTheMainPluginsLoader)
{
    // Without a virtual destructor: the main plug-in owns the loader.
    expectSlots({
        {"loadFrame", 0, compilerSlotOf(&FrameLoader::loadFrame)},
        {"releaseFrame", 1, compilerSlotOf(&FrameLoader::releaseFrame)},
        {"getChannel", 2, compilerSlotOf(&FrameLoader::getChannel)},
        {"sampleChannel", 3, compilerSlotOf(&FrameLoader::sampleChannel)},
        {"getBoundingBox", 4, compilerSlotOf(&FrameLoader::getBoundingBox)},
        {"table length", 5, hostTableLength<FrameLoader>(-1)},
    });
}

TEST(SimulatorCacheInterface, KeepsTheSlotsThatTheOperatorsCall)
{
    expectSlots({
        {"getCacheTime", 0, compilerSlotOf(&SimulatorCacheInterface::getCacheTime)},
        {"getCachePath", 1, compilerSlotOf(&SimulatorCacheInterface::getCachePath)},
    });
}

struct ExposedMaker : ReferenceMaker {
    using ReferenceMaker::SetReference;
};

// The operations that every operator replaces, in the order of the bases' tables: those of 3ds Max, then those of
// Thinking Particles. The destructor comes first.
std::vector<Slot> commonOverrides()
{
    using Op = SimulatorOperator;
    return {
        {"DeleteThis", -1, compilerSlotOf(&Animatable::DeleteThis)},
        {"GetClassName", -1, compilerSlotOf(&Op::GetClassName)},
        {"ClassID", -1, compilerSlotOf(&Op::ClassID)},
        {"BeginEditParams", -1, compilerSlotOf(&Op::BeginEditParams)},
        {"EndEditParams", -1, compilerSlotOf(&Op::EndEditParams)},
        {"NumSubs", -1, compilerSlotOf(&Op::NumSubs)},
        {"SubAnim", -1, compilerSlotOf(&Op::SubAnim)},
        {"SubAnimName", -1, compilerSlotOf(&Op::SubAnimName)},
        {"NumParamBlocks", -1, compilerSlotOf(&Animatable::NumParamBlocks)},
        {"GetParamBlock", -1, compilerSlotOf(&Animatable::GetParamBlock)},
        {"GetParamBlockByID", -1, compilerSlotOf(&Animatable::GetParamBlockByID)},
        {"NumRefs", -1, compilerSlotOf(&Op::NumRefs)},
        {"GetReference", -1, compilerSlotOf(&Op::GetReference)},
        {"SetReference", -1, compilerSlotOf(&ExposedMaker::SetReference)},
        {"Save", -1, compilerSlotOf(&ReferenceMaker::Save)},
        {"Load", -1, compilerSlotOf(&ReferenceMaker::Load)},
        {"NotifyRefChanged", -1, compilerSlotOf(&ReferenceMaker::NotifyRefChanged)},
        {"Clone", -1, compilerSlotOf(&Op::Clone)},
        {"GetName", -1, compilerSlotOf(&Op::GetName)},
        {"AutoOnOffInput", -1, compilerSlotOf(&DynOP::AutoOnOffInput)},
        {"InitInOutputs", -1, compilerSlotOf(&Op::InitInOutputs)},
        {"GetInOutputName", -1, compilerSlotOf(&Op::GetInOutputName)},
        {"Version", -1, compilerSlotOf(&Op::Version)},
        {"Convert", -1, compilerSlotOf(&DynOP::Convert)},
        {"EnumDyn", -1, compilerSlotOf(&DynOP::EnumDyn)},
        {"SetInReCalculate", -1, compilerSlotOf(&DynOP::SetInReCalculate)},
        {"Calculate", -1, compilerSlotOf(&DynOP::Calculate)},
        {"Type", -1, compilerSlotOf(&DynOP::Type)},
    };
}

TEST(Operators, ReplaceThinkingParticlesOperationsInTheirSlotOrder)
{
    const std::vector<Slot> overrides = commonOverrides();
    EXPECT_GT(overrides.front().compiled, 1) << "the destructor's two entries come first";
    expectInSlotOrder(overrides);
    // Every one of them is virtual.
    for (const Slot& slot : overrides)
        EXPECT_GE(slot.compiled, 0) << slot.name;
    EXPECT_EQ(compilerSlotOf(&ThinkingParticleBirth::Calculate), compilerSlotOf(&DynOP::Calculate));
    EXPECT_EQ(compilerSlotOf(&ThinkingParticleSample::Calculate), compilerSlotOf(&DynOP::Calculate));
    EXPECT_EQ(compilerSlotOf(&ThinkingParticleForce::EnumDyn), compilerSlotOf(&DynOP::EnumDyn));
}

} // namespace
