#include "max/shader_progress.h"

#include "cdrutils/window/ui_thread.h"
#include "kutils/quiet_progress_callback.h"
#include "max/render_abort.h"
#include "maxsdk/core.h"

namespace {

/// Shows nothing. The renderer's own callback would not do: each pass clears the abort of the one that it is given.
class Unattended final : public KUtils::QuietProgressCallback {
public:
    int isAborted() override { return isRenderAborted() ? 1 : 0; }

    void setCurrent(int) override {}
    int getCurrent() const override { return 0; }
    void setText(const char*) override {}
    bool wantsMessagePump() const override { return false; }
    void update() override {}
    void beginParallel() override {}
    void endParallel() override {}
    void vprint(KUtils::MessageLevel, const char*, std::va_list) override {}
};

} // namespace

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
    // It shows nothing and keeps only a total that nothing reads back, so every shader may share it.
    static Unattended unattended;
    return &unattended;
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
