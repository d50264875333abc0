#pragma once

#include "max/main_plugin/host_globals.h"

#include <windows.h>

class FrameDataArray;
class RenderProgressHelper;
struct UIThreadRegistry;

// The process-wide state of this code. Every module that links it has a copy of its own and must set that up: the
// bridge through its exports, the main plug-in by calling these directly.

/// Keeps the pointers, for as long as the module uses this code.
void passGlobals(HINSTANCE instance, HostGlobals* globals, FrameDataArray* frames, UIThreadRegistry* uiThreads);

/// Makes the thread manager and the progress helper, and sets the log's path. Calls nest.
void initBridgeGlobals();
void releaseBridgeGlobals();

/// Only after passGlobals().
HostGlobals& getHostGlobals();
/// False before passGlobals().
bool hasHostGlobals();

/// Whether this module was refused memory that a picture needs, since the start of the render.
bool hasMemoryRunOut();
/// The same, and forgets it.
bool takeMemoryShortage();

/// The switch `skipHeavyPasses` of the main plug-in's option bytes.
bool readHostGlobalsFlag(const HostGlobalsFlags& flags);

/// The logger in the main plug-in's block. Only after passGlobals().
NodeParamLogger& getParamLogger();

/// Null outside set-up, and when it ran out of memory.
RenderProgressHelper* getProgressHelper();

const char* getHostAppName();

/// Points the log at the product's file for this application; `header` starts that file afresh.
void initLogFile(bool header);
