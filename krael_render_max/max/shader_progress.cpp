#include "max/shader_progress.h"

#include "cdrutils/window/ui_thread.h"
#include "maxsdk/core.h"

CDRUtils::CindraProgressWnd* ShaderProgress::getProgressWindow()
{
    if (!CDRUtils::isUIThread())
        return nullptr;
    if (!window_ && !GetCOREInterface()->IsNetworkRenderServer())
        (void)CDRUtils::newObject(window_, GetCOREInterface()->GetMAXHWnd());
    return window_.get();
}

KUtils::ProgressCallback* ShaderProgress::begin()
{
    CDRUtils::CindraProgressWnd* window = getProgressWindow();
    if (window) {
        window->setAbort(false);
        window->begin();
    }
    return window;
}

void ShaderProgress::setText(const char* text)
{
    if (CDRUtils::CindraProgressWnd* window = getProgressWindow())
        window->setText(text);
}

bool ShaderProgress::update(int current, int total)
{
    CDRUtils::CindraProgressWnd* window = getProgressWindow();
    if (!window)
        return false;
    window->setTotal(total);
    window->setCurrent(current);
    window->update();
    return window->isAborted();
}

void ShaderProgress::end()
{
    if (CDRUtils::CindraProgressWnd* window = getProgressWindow())
        window->end();
}
