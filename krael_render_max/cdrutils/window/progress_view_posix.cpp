#include "cdrutils/window/progress_view.h"

#include "cdrutils/string.h"

#include <unistd.h>

#include <cstdio>

namespace CDRUtils {

namespace {

class ProgressLine final : public ProgressView {
public:
    void show() override {}
    void hide() override { std::fputs(kClearLine, stderr); }
    void setText(const char* text) override { text_ = text; }

    void setProgress(const char* times, float fraction) override
    {
        std::fprintf(stderr, "%s%s %3d%% %s", kClearLine, text_.ptr(), int(fraction * 100.0f), times);
    }

private:
    static constexpr const char* kClearLine = "\r\033[K";

    CdrString text_;
};

} // namespace

std::unique_ptr<ProgressView> ProgressView::create(HWND, std::atomic<bool>&)
{
    return std::unique_ptr<ProgressView>(isatty(STDERR_FILENO) ? new (std::nothrow) ProgressLine : nullptr);
}

} // namespace CDRUtils
