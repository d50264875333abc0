/*
 * Finds the renderer's progress callback at run time, through a function that the renderer's
 * module exports, and passes abort requests and error messages to it. The callback is asked for on
 * each call, so a change of renderer takes effect at once. Without one, requests are dropped and
 * nothing counts as aborted.
 */
#include "max/progress_helper.h"

#include "cdrutils/window/message_box.h"
#include "cdrutils/window/ui_thread.h"
#include "krael/host.h"
#include "kutils/progress_callback.h"
#include "maxsdk/core.h"

#include <atomic>

namespace {

KUtils::ProgressCallback* lookUpProgressCallback()
{
    const ClassEntry* entry = GetCOREInterface()->FindClassEntry(SClass_ID::Renderer, KUtils::kRendererClassId);
    if (!entry)
        return nullptr;
    const auto address = reinterpret_cast<void*>(GetProcAddress(entry->module, KUtils::kGetKraelProgressCallbackName));
    return address ? reinterpret_cast<decltype(&KUtils::getKraelProgressCallback)>(address)() : nullptr;
}

} // namespace

KUtils::ProgressCallback* findKraelProgressCallback()
{
    Renderer* renderer = GetCOREInterface()->GetCurrentRenderer();
    if (!renderer || renderer->ClassID() != KUtils::kRendererClassId)
        return nullptr;

    static std::atomic<KUtils::ProgressCallback*> found = nullptr;
    // A null result is not remembered: the next call looks again. Threads that get here together
    // merely repeat the lookup.
    if (!found)
        found = lookUpProgressCallback();
    return found;
}

bool RenderProgressHelperKrael::isAborted()
{
    KUtils::ProgressCallback* callback = findKraelProgressCallback();
    return callback && callback->isAborted();
}

void RenderProgressHelperKrael::abort(int flag)
{
    if (KUtils::ProgressCallback* callback = findKraelProgressCallback())
        callback->setAbort(flag != 0);
}

void RenderProgressHelperKrael::showMessage(const char* text)
{
    // Only the UI thread opens a message box. Other threads hand the text to the renderer.
    if (CDRUtils::isUIThread())
        CDRUtils::showMessageBox(text, CDRUtils::MessageSeverity::Error);
    else if (KUtils::ProgressCallback* callback = findKraelProgressCallback())
        callback->printError("%s", text);
}
