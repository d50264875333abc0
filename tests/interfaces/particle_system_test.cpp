// A frame's particle systems, which the main plug-in reads through their virtual functions and allocates in the
// frame's array of systems. The fields up to the channel records are the same in both builds; the records hold a
// system lock, so their layout is checked in particle_system_win.cpp.

#include "cache/particle_system.h"
#include "tests/interfaces/field_table.h"
#include "tests/interfaces/layout.h"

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
    constexpr Slot kSlots[] = {
        {"getName", 0},  {"getCount", 1},    {"getParticleChannel", 2}, {"hasChannel", 3}, {"channelElementSize", 4},
        {"findById", 5}, {"channelType", 6}, {"channelComponents", 7},
    };
    const Slot built[] = {
        INTERFACE_SLOT(CindraFramePartSys, getName, 8),
        INTERFACE_SLOT(CindraFramePartSys, getCount, 8),
        INTERFACE_SLOT(CindraFramePartSys, getParticleChannel, 8),
        INTERFACE_SLOT(CindraFramePartSys, hasChannel, 8),
        INTERFACE_SLOT(CindraFramePartSys, channelElementSize, 8),
        INTERFACE_SLOT(CindraFramePartSys, findById, 8),
        INTERFACE_SLOT(CindraFramePartSys, channelType, 8),
        INTERFACE_SLOT(CindraFramePartSys, channelComponents, 8),
    };
    expectSlots(kSlots, built);
}

} // namespace
