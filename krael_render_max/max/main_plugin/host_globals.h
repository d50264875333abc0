#pragma once

#include <atomic>
#include <cstdint>

class NodeParamLogger;

/// The state that the main plug-in shares with its libraries. It owns the block.
struct HostGlobals {
    /// Set for previews: leaves out the passes that take long and only add detail.
    bool skipHeavyPasses = false;

    /// 0 until somebody asks to abort the render, then 1. Only the main plug-in sets it back.
    std::atomic<int64_t> renderAbortState = 0;

    NodeParamLogger* paramLogger = nullptr;
};
