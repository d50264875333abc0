// A frame's particle systems, which the main plug-in reads through their virtual functions and allocates in the
// frame's array of systems. The fields up to the channel records are the same in both builds; the records hold a
// system lock, so their layout is checked in particle_system_win.cpp.

#include "cache/particle_system.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

namespace {

using namespace Interfaces;

constexpr Field kSystemHead[] = {
    {"name", 8, 8}, {"channelMask", 16, 4}, {"systemValue", 20, 4}, {"count", 24, 4}, {"systemData", 28, 8},
};
constexpr std::size_t kChannelRecordsOffset = 40;

INTERFACE_FIELD(CindraFramePartSysMinimal, kSystemHead, name);
INTERFACE_FIELD(CindraFramePartSysMinimal, kSystemHead, channelMask);
INTERFACE_FIELD(CindraFramePartSysMinimal, kSystemHead, systemValue);
INTERFACE_FIELD(CindraFramePartSysMinimal, kSystemHead, count);
INTERFACE_FIELD(CindraFramePartSysMinimal, kSystemHead, systemData);
static_assert(offsetof(CindraFramePartSysMinimal, channelRecords) == kChannelRecordsOffset);

TEST(ParticleSystemInterface, TheVirtualFunctionsSitInTheirSlots)
{
    // The destructor comes last, in slot 8.
    expectSlots({
        {"getName", 0, hostSlotOf(withSignature<const char*() const>(&CindraFramePartSys::getName), 8)},
        {"getCount", 1, hostSlotOf(withSignature<int() const>(&CindraFramePartSys::getCount), 8)},
        {"getParticleChannel", 2,
         hostSlotOf(withSignature<bool(int64_t, int, void*)>(&CindraFramePartSys::getParticleChannel), 8)},
        {"hasChannel", 3, hostSlotOf(withSignature<bool(int) const>(&CindraFramePartSys::hasChannel), 8)},
        {"channelElementSize", 4,
         hostSlotOf(withSignature<int(int) const>(&CindraFramePartSys::channelElementSize), 8)},
        {"findById", 5, hostSlotOf(withSignature<int(int64_t)>(&CindraFramePartSys::findById), 8)},
        {"channelType", 6,
         hostSlotOf(withSignature<ParticleValueType(int) const>(&CindraFramePartSys::channelType), 8)},
        {"channelComponents", 7, hostSlotOf(withSignature<int(int) const>(&CindraFramePartSys::channelComponents), 8)},
        {"table length", 9, hostTableLength<ICdrCacheParticleSystem>(8)},
    });
}

} // namespace
