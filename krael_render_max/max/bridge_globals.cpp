#include "max/bridge_globals.h"

#include "cache/frame_registry.h"
#include "cdrutils/allocation.h"
#include "cdrutils/cindra_folder.h"
#include "cdrutils/parallel.h"
#include "cdrutils/window/message_box.h"
#include "cdrutils/window/ui_thread.h"
#include "kutils/abort_query.h"
#include "kutils/memory_shortage.h"
#include "kutils/thread_manager.h"
#include "max/progress_helper.h"
#include "max/render_abort.h"

#include <atomic>

namespace {

HostGlobals* hostGlobals = nullptr;
KUtils::ThreadManager* threadManager = nullptr;
CDRUtils::HeapPtr<RenderProgressHelperKrael> progressHelper;
int setUpCount = 0;

/// Raised by whatever this module is refused that a picture needs; lowered when a render begins.
std::atomic<bool> memoryRanOut = false;

/// From the passing of the globals or a set-up until the last release, what the bridge is refused marks the render.
void connectMemoryShortageFlag()
{
    KUtils::setMemoryShortageFlag(hostGlobals ? &memoryRanOut : nullptr);
}

} // namespace

void passGlobals(HINSTANCE instance, HostGlobals* globals, FrameDataArray* frames, UIThreadRegistry* uiThreads)
{
    CDRUtils::setMessageBoxInstance(instance);
    hostGlobals = globals;
    connectMemoryShortageFlag();
    setFrameDataArray(frames);
    CDRUtils::setUIThreadRegistry(uiThreads);
}

void initBridgeGlobals()
{
    ++setUpCount;
    connectMemoryShortageFlag(); // A release has disconnected it.
    if (!threadManager)
        threadManager = KUtils::createWinThreadManager();
    CDRUtils::setGlobalThreadManager(threadManager);
    if (!progressHelper)
        (void)CDRUtils::newObject(progressHelper);
    KUtils::setAbortQuery(&isRenderAborted); // What this library reads, it reads for a render.
    initLogFile(false);
}

void releaseBridgeGlobals()
{
    CDRUtils::releaseGlobalThreadManager();
    setUpCount = std::max(setUpCount - 1, 0);
    if (setUpCount > 0)
        return;
    KUtils::setAbortQuery(nullptr);
    progressHelper.reset();
    KUtils::setMemoryShortageFlag(nullptr);
    KUtils::deleteWinThreadManager(std::exchange(threadManager, nullptr));
}

HostGlobals& getHostGlobals()
{
    return *hostGlobals;
}

bool hasHostGlobals()
{
    return hostGlobals != nullptr;
}

bool hasMemoryRunOut()
{
    return memoryRanOut;
}

bool takeMemoryShortage()
{
    return memoryRanOut.exchange(false);
}

bool readHostGlobalsFlag(const HostGlobalsFlags& flags)
{
    return flags.skipHeavyPasses != 0;
}

NodeParamLogger& getParamLogger()
{
    return hostParamLogger(*hostGlobals);
}

RenderProgressHelper* getProgressHelper()
{
    return progressHelper.get();
}

const char* getHostAppName()
{
    return "3ds Max 2016";
}

void initLogFile(bool header)
{
    const CDRUtils::CdrString folder = CDRUtils::getCindraFolder();
    if (!folder.empty())
        CDRUtils::setLogFile(CDRUtils::CdrString::formatted("%sCindraFX %s.log", folder.ptr(), getHostAppName()).ptr(),
                             header);
}
