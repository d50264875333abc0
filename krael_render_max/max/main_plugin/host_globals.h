#pragma once

#include "max/node_param_logger.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

/// Option bytes that the main plug-in sets for a render. The bridge reads them only through readHostGlobalsFlag().
struct HostGlobalsFlags {
    uint8_t mainPluginOwn = 0; ///< The main plug-in's alone.
    /// Set for previews: leaves out the passes that take long and only add detail.
    uint8_t skipHeavyPasses = 0;
};

/// The state that the main plug-in shares with its libraries. It owns the block, and its own parameter logger follows
/// these fields (see HostGlobalsBlock): a class of the main plug-in derived from NodeParamLogger, which only the main
/// plug-in can complete, so the bridge reaches it through hostParamLogger().
struct HostGlobals {
    HostGlobalsFlags flags;

    /// 0 until somebody asks to abort the render, then 1. Only the main plug-in sets it back.
    std::atomic<int64_t> renderAbortState = 0;
};

/// The whole block as its owner declares it, around the owner's logger.
template <class Logger>
struct HostGlobalsBlock : HostGlobals {
    Logger paramLogger;
};

/// Where the logger begins: right behind the fields above, which leave no padding at their end.
inline constexpr std::size_t kHostParamLoggerOffset = sizeof(HostGlobals);
static_assert(kHostParamLoggerOffset % alignof(NodeParamLogger) == 0);

/// The main plug-in's logger inside its block. Its class is unknown here, so the call goes through its table.
inline NodeParamLogger& hostParamLogger(HostGlobals& globals)
{
    std::byte* place = reinterpret_cast<std::byte*>(&globals) + kHostParamLoggerOffset;
    return *std::launder(reinterpret_cast<NodeParamLogger*>(place));
}
