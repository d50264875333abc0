// The block of state that the main plug-in owns and hands to the bridge at set-up. The main plug-in is built against
// this layout elsewhere: the bridge reads its option bytes, raises its abort word and logs through the parameter
// logger object at the block's end, whose class the main plug-in derives for itself.

#include "max/bridge_globals.h"
#include "max/main_plugin/host_globals.h"
#include "max/render_abort.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Interfaces;

// The byte group comes first; its first byte is the main plug-in's own. The logger's table pointer and its entries
// are the part of it that the bridge knows; the main plug-in's own fields follow them.
constexpr Field kFlags[] = {{"mainPluginOwn", 0, 1}, {"skipHeavyPasses", 1, 1}};
constexpr Field kHostGlobals[] = {{"flags", 0, 2}, {"renderAbortState", 8, 8}, {"paramLogger", 16, 40}};

INTERFACE_FIELD(HostGlobalsFlags, kFlags, mainPluginOwn);
INTERFACE_FIELD(HostGlobalsFlags, kFlags, skipHeavyPasses);
static_assert(sizeof(HostGlobalsFlags) == 2);

INTERFACE_FIELD(HostGlobals, kHostGlobals, flags);
INTERFACE_FIELD(HostGlobals, kHostGlobals, renderAbortState);

/// A main plug-in's logger, with a field of its own behind the base.
struct OwnLogger final : NodeParamLogger {
    bool getParam(int, CDRUtils::CdrString&, int&) override { return false; }
    void getValueText(int, CDRUtils::CdrString&, int) override {}
    int64_t ownField = 0;
};
using Block = HostGlobalsBlock<OwnLogger>;

INTERFACE_FIELD(Block, kHostGlobals, renderAbortState);
static_assert(offsetof(Block, paramLogger) == fieldOf(kHostGlobals, "paramLogger").offset);
static_assert(sizeof(CDRUtils::BaseParamLogger) == fieldOf(kHostGlobals, "paramLogger").size);

TEST(HostGlobalsContract, TheSwitchIsTheSecondByteOfTheGroup)
{
    struct Case {
        std::size_t raisedByte;
        bool skips;
    };
    for (const Case& c : {Case{fieldOf(kFlags, "mainPluginOwn").offset, false},
                          Case{fieldOf(kFlags, "skipHeavyPasses").offset, true}}) {
        Block block;
        reinterpret_cast<uint8_t*>(&block)[c.raisedByte] = 1;
        EXPECT_EQ(readHostGlobalsFlag(block.flags), c.skips) << c.raisedByte;
    }
}

TEST(HostGlobalsContract, TheBridgeFindsTheLoggerAndTheAbortWordWhereTheMainPluginKeepsThem)
{
    Block block;
    passGlobals(nullptr, &block, nullptr, nullptr);
    EXPECT_EQ(static_cast<void*>(&getParamLogger()),
              reinterpret_cast<std::byte*>(&block) + fieldOf(kHostGlobals, "paramLogger").offset);

    requestRenderAbort();
    EXPECT_EQ(readAt<int64_t>(&block, fieldOf(kHostGlobals, "renderAbortState").offset), 1);
    passGlobals(nullptr, nullptr, nullptr, nullptr);
}

} // namespace
