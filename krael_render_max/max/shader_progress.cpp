#include "max/shader_progress.h"

#include "cdrutils/window/ui_thread.h"
#include "max/render_abort.h"
#include "maxsdk/core.h"

int ShaderProgress::Unattended::isAborted()
{
    return isRenderAborted() ? 1 : 0;
}

CDRUtils::CindraProgressWnd* ShaderProgress::getProgressWindow()
{
    if (!CDRUtils::isUIThread())
        return nullptr;
    if (!window_ && !GetCOREInterface()->IsNetworkRenderServer())
        (void)CDRUtils::newObject(window_, GetCOREInterface()->GetMAXHWnd());
    return window_.get();
}

KUtils::ProgressCallback* ShaderProgress::getCallback()
{
    if (CDRUtils::CindraProgressWnd* window = getProgressWindow())
        return window;
    return &unattended_;
}

KUtils::ProgressCallback* ShaderProgress::begin()
{
    KUtils::ProgressCallback* callback = getCallback();
    callback->setAbort(false);
    callback->begin();
    return callback;
}

void ShaderProgress::setText(const char* text)
{
    getCallback()->setText(text);
}

bool ShaderProgress::update(int current, int total)
{
    KUtils::ProgressCallback* callback = getCallback();
    callback->setTotal(total);
    callback->setCurrent(current);
    callback->update();
    return callback->isAborted();
}

void ShaderProgress::end()
{
    getCallback()->end();
}
