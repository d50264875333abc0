#include "max/render_abort.h"

#include "max/bridge_globals.h"
#include "max/progress_helper.h"

#include <algorithm>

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

namespace {

/// Render objects between their render begin and end.
int objectsInRender = 0;

} // namespace

void beginRenderMemoryCheck()
{
    // Only the first: the others come after instances of the first object have been prepared.
    if (objectsInRender++ == 0)
        (void)takeMemoryShortage(); // Whatever was refused after the last render's end.
}

void finishRenderMemoryCheck()
{
    abortRenderIfMemoryRanOut();
    objectsInRender = std::max(objectsInRender - 1, 0);
}

bool isRenderAborted()
{
    RenderProgressHelper* helper = getProgressHelper();
    return helper && helper->isAborted();
}
