#include "cdrutils/window/progress_window.h"

#include "cdrutils/string.h"
#include "cdrutils/window/progress_view.h"
#include "kutils/numeric.h"

#include <cmath>
#include <cstdio>

namespace CDRUtils {

namespace {

constexpr DWORD kRefreshIntervalMs = 100;

} // namespace

CindraProgressWnd::CindraProgressWnd(HWND parent) : view_(ProgressView::create(parent, aborted_)) {}

CindraProgressWnd::~CindraProgressWnd() = default;

void CindraProgressWnd::begin()
{
    if (!view_)
        return;
    current_ = 0;
    aborted_ = false;
    startTick_ = GetTickCount();
    lastUpdateTick_ = 0;
    view_->show();
    update();
}

void CindraProgressWnd::update()
{
    if (!view_ || aborted_)
        return;
    const DWORD now = GetTickCount();
    if (const int total = total_; total > 0 && now - lastUpdateTick_ > kRefreshIntervalMs)
        refresh(now, total);
    view_->pumpMessages();
    if (aborted_)
        view_->hide();
}

void CindraProgressWnd::end()
{
    if (view_)
        view_->hide();
}

void CindraProgressWnd::setText(const char* text)
{
    if (view_)
        view_->setText(text);
}

void CindraProgressWnd::setAbort(int abort)
{
    ProgressCallback::setAbort(abort);
    aborted_ = abort != 0;
}

void CindraProgressWnd::refresh(DWORD now, int total)
{
    lastUpdateTick_ = now;
    const float current = float(current_);
    const float elapsed = float(now - startTick_);
    const float estimate = current >= 1.0f ? std::floor(elapsed / current * float(total)) : 0.0f;
    const CdrString times =
        CdrString::formatted("[%s] [%s est]", formatDuration(elapsed).data(), formatDuration(estimate).data());
    view_->setProgress(times.ptr(), KUtils::clampSafe(current / float(total), 0.0f, 1.0f));
}

std::array<char, 32> CindraProgressWnd::formatDuration(float milliseconds)
{
    constexpr float kHoursPerSecond = 0.00027777778f;
    constexpr float kMinutesPerSecond = 0.016666668f;
    const float seconds = milliseconds * 0.001f;
    std::array<char, 32> text;
    std::snprintf(text.data(), text.size(), "%02i:%02i:%04.1f", KUtils::saturatingCast(seconds * kHoursPerSecond),
                  int(std::fmod(seconds * kMinutesPerSecond, 60.0f)), std::fmod(seconds, 60.0f));
    return text;
}

} // namespace CDRUtils
