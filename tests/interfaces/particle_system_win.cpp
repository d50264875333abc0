// The rest of a particle system's layout. Each channel record and the system itself hold a Windows critical
// section, whose size (40 bytes) only the Windows build has; the Linux stand-in for it is smaller.

#include "cache/particle_system.h"
#include "tests/interfaces/tables.h"

namespace {

using namespace Interfaces;
using Channel = CindraFramePartSysMinimal::Channel;

constexpr Field kChannel[] = {
    {"lock", 0, 40}, {"method", 40, 4}, {"compressed", 48, 40}, {"values", 88, 40}, {"hostBuffers", 128, 2 * 32},
};
INTERFACE_FIELD(Channel, kChannel, lock);
INTERFACE_FIELD(Channel, kChannel, method);
INTERFACE_FIELD(Channel, kChannel, compressed);
INTERFACE_FIELD(Channel, kChannel, values);
INTERFACE_FIELD(Channel, kChannel, hostBuffers);
static_assert(fillsObject(kChannel, sizeof(Channel), 0));

// After the fields that particle_system_test.cpp checks: 18 channel records, 18 decoder pointers, and in the full
// system the ID order (an int array and a pointer) and its lock. The decoders and the lock are not public, so the
// sizes place them: nothing else fits.
constexpr std::size_t kChannelRecords = 40;
constexpr std::size_t kCompressors = kChannelRecords + 18 * 192;
constexpr std::size_t kIdOrder = kCompressors + 18 * 8;
constexpr std::size_t kOrderLock = kIdOrder + 32 + 8;

static_assert(sizeof(CindraFramePartSysMinimal::channelRecords) == kCompressors - kChannelRecords);
static_assert(sizeof(CindraFramePartSysMinimal) == kIdOrder, "the decoder pointers end the minimal system");
static_assert(offsetof(CindraFramePartSys, idOrder) == kIdOrder);
static_assert(sizeof(CindraFramePartSys::idOrder) == kOrderLock - kIdOrder);
static_assert(sizeof(CindraFramePartSys) == kOrderLock + 40,
              "the main plug-in sizes the frame's array of systems by this");

} // namespace
