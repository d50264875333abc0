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
    EXPECT_EQ(compilerSlotOf(withSignature<void(uint32_t, ClassDesc2*, int)>(&SubClassManager::RegisterClass)), 0);
    static_assert(!std::has_virtual_destructor_v<SubClassManager>);
    static_assert(std::is_same_v<decltype(&SubClassManager::RegisterClass),
                                 void (SubClassManager::*)(uint32_t, ClassDesc2*, int)>);
}

TEST(FrameLoader, KeepsTheSlotOrderOfTheMainPluginsLoader)
{
    // Without a virtual destructor: the main plug-in owns the loader.
    expectSlots({
        {"loadFrame", 0,
         compilerSlotOf(
             withSignature<int(CindraFrameData*&, int, const char*, const char*, bool, bool, bool, bool, bool)>(
                 &FrameLoader::loadFrame))},
        {"releaseFrame", 1, compilerSlotOf(withSignature<void(CindraFrameData*)>(&FrameLoader::releaseFrame))},
        {"getChannel", 2,
         compilerSlotOf(withSignature<const GridChannelProxy<float>&(CindraFrameData*, GridChannels::Enum)>(
             &FrameLoader::getChannel))},
        {"sampleChannel", 3,
         compilerSlotOf(withSignature<int(CindraFrameData*, const Point3*, GridChannels::Enum, int, float*)>(
             &FrameLoader::sampleChannel))},
        {"getBoundingBox", 4,
         compilerSlotOf(withSignature<void(Box3&, CindraFrameData*, int)>(&FrameLoader::getBoundingBox))},
        {"table length", 5, hostTableLength<FrameLoader>(-1)},
    });
}

TEST(SimulatorCacheInterface, KeepsTheSlotsThatTheOperatorsCall)
{
    expectSlots({
        {"getCacheTime", 0,
         compilerSlotOf(withSignature<int(double, SimulatorCacheInterface::Item, float*, int*) const>(
             &SimulatorCacheInterface::getCacheTime))},
        {"getCachePath", 1,
         compilerSlotOf(withSignature<void(CDRUtils::CdrString&, SimulatorCacheInterface::Item) const>(
             &SimulatorCacheInterface::getCachePath))},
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
        {"DeleteThis", -1, compilerSlotOf(withSignature<void()>(&Animatable::DeleteThis))},
        {"GetClassName", -1, compilerSlotOf(withSignature<void(MSTR&)>(&Op::GetClassName))},
        {"ClassID", -1, compilerSlotOf(withSignature<Class_ID()>(&Op::ClassID))},
        {"BeginEditParams", -1, compilerSlotOf(withSignature<void()>(&Op::BeginEditParams))},
        {"EndEditParams", -1, compilerSlotOf(withSignature<void(bool)>(&Op::EndEditParams))},
        {"NumSubs", -1, compilerSlotOf(withSignature<int()>(&Op::NumSubs))},
        {"SubAnim", -1, compilerSlotOf(withSignature<Animatable*(int)>(&Op::SubAnim))},
        {"SubAnimName", -1, compilerSlotOf(withSignature<MSTR(int)>(&Op::SubAnimName))},
        {"NumParamBlocks", -1, compilerSlotOf(withSignature<int()>(&Animatable::NumParamBlocks))},
        {"GetParamBlock", -1, compilerSlotOf(withSignature<IParamBlock2*(int)>(&Animatable::GetParamBlock))},
        {"GetParamBlockByID", -1,
         compilerSlotOf(withSignature<IParamBlock2*(BlockID)>(&Animatable::GetParamBlockByID))},
        {"NumRefs", -1, compilerSlotOf(withSignature<int()>(&Op::NumRefs))},
        {"GetReference", -1, compilerSlotOf(withSignature<ReferenceTarget*(int)>(&Op::GetReference))},
        {"SetReference", -1, compilerSlotOf(withSignature<void(int, ReferenceTarget*)>(&ExposedMaker::SetReference))},
        {"Save", -1, compilerSlotOf(withSignature<IOResult(ISave*)>(&ReferenceMaker::Save))},
        {"Load", -1, compilerSlotOf(withSignature<IOResult(ILoad*)>(&ReferenceMaker::Load))},
        {"NotifyRefChanged", -1,
         compilerSlotOf(withSignature<RefResult(const Interval&, ReferenceTarget*, PartID&, RefMessage, bool)>(
             &ReferenceMaker::NotifyRefChanged))},
        {"Clone", -1, compilerSlotOf(withSignature<ReferenceTarget*(RemapDir&)>(&Op::Clone))},
        {"GetName", -1, compilerSlotOf(withSignature<const WCHAR*()>(&Op::GetName))},
        {"AutoOnOffInput", -1, compilerSlotOf(withSignature<bool()>(&DynOP::AutoOnOffInput))},
        {"InitInOutputs", -1, compilerSlotOf(withSignature<void(PortList&)>(&Op::InitInOutputs))},
        {"GetInOutputName", -1, compilerSlotOf(withSignature<const WCHAR*(PortSide, int)>(&Op::GetInOutputName))},
        {"Version", -1, compilerSlotOf(withSignature<int()>(&Op::Version))},
        {"Convert", -1, compilerSlotOf(withSignature<DynBase*()>(&DynOP::Convert))},
        {"EnumDyn", -1, compilerSlotOf(withSignature<int(InOutNode*, DynMessage, void*)>(&DynOP::EnumDyn))},
        {"SetInReCalculate", -1, compilerSlotOf(withSignature<bool(int, InOutNode*, DYN&)>(&DynOP::SetInReCalculate))},
        {"Calculate", -1, compilerSlotOf(withSignature<bool(int, void*, InOutNode*, DYN&)>(&DynOP::Calculate))},
        {"Type", -1, compilerSlotOf(withSignature<DynType()>(&DynOP::Type))},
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
    EXPECT_EQ(compilerSlotOf(withSignature<bool(int, void*, InOutNode*, DYN&)>(&ThinkingParticleBirth::Calculate)),
              compilerSlotOf(withSignature<bool(int, void*, InOutNode*, DYN&)>(&DynOP::Calculate)));
    EXPECT_EQ(compilerSlotOf(withSignature<bool(int, void*, InOutNode*, DYN&)>(&ThinkingParticleSample::Calculate)),
              compilerSlotOf(withSignature<bool(int, void*, InOutNode*, DYN&)>(&DynOP::Calculate)));
    EXPECT_EQ(compilerSlotOf(withSignature<int(InOutNode*, DynMessage, void*)>(&ThinkingParticleForce::EnumDyn)),
              compilerSlotOf(withSignature<int(InOutNode*, DynMessage, void*)>(&DynOP::EnumDyn)));
}

} // namespace
