#include "max/render_abort.h"

#include "max/bridge_globals.h"
#include "max/progress_helper.h"

void requestRenderAbort(const char* message)
{
    if (!hasHostGlobals())
        return; // Not loaded by the main plug-in, so not rendering: a tree, for one, may be built by anyone.
    int64_t notAborted = 0;
    if (!getHostGlobals().renderAbortState.compare_exchange_strong(notAborted, 1))
        return;
    RenderProgressHelper* helper = getProgressHelper();
    if (!helper)
        return;
    if (message)
        helper->showMessage(message);
    helper->abort(1);
}

void abortRenderOutOfMemory()
{
    requestRenderAbort("Out of memory during volumetric rendering initialization.\n"
                       "Please disable the Volume Light Cache, do not use Grid-based Self-shadowing, "
                       "and render again.");
}

void abortRenderIfMemoryRanOut()
{
    if (hasMemoryRunOut())
        abortRenderOutOfMemory();
}

void resetRenderAbort()
{
    getHostGlobals().renderAbortState = 0;
    getHostGlobals().memoryRanOut = false;
}

bool isRenderAborted()
{
    RenderProgressHelper* helper = getProgressHelper();
    return helper && helper->isAborted();
}
