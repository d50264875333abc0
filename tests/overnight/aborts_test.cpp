// The user aborts at each moment at which a pass or the renderer asks.

#include "tests/overnight/night_scene.h"
#include "tests/support/heap.h"

#include <atomic>

namespace Overnight {
namespace {

using namespace TestSupport;

/// Says yes to the `n`-th question, and from then on.
struct AbortingMonitor : ErrorMonitor {
    explicit AbortingMonitor(int n) : questionsLeft(n) {}
    bool wantsAbort() override { return --questionsLeft <= 0; }

    bool hasAborted() const { return questionsLeft <= 0; }
    int questionsSinceAbort() const { return -questionsLeft; }

    std::atomic<int> questionsLeft;
};

using Aborts = NightTest;

TEST_P(Aborts, EndTheRenderPromptlyAndLeaveTheNextOneRight)
{
    // Work goes by questions, so their number measures promptness without a clock. Each worker may ask once more, and
    // each loop on the way out.
    constexpr int kMostQuestionsAfter = 30;
    writeCaches();
    const Outcome expected = renderFresh(frame());

    int tried = 0, inPasses = 0, longestWayOut = 0;
    for (int n = 1;; ++tried) {
        SCOPED_TRACE(testing::Message() << "abort at question " << n);
        const LeakCheck leaks;
        Cli::Scene scene(nightScene());
        AbortingMonitor monitor(n);
        const Outcome outcome = renderAt(scene, frame(), std::move(monitor));
        if (!monitor.hasAborted())
            break;

        EXPECT_EQ(outcome.picture.status, Krender::RenderStatus::Aborted);
        EXPECT_EQ(outcome.errors, "");
        EXPECT_LE(monitor.questionsSinceAbort(), kMostQuestionsAfter);
        EXPECT_TRUE(matches(renderAt(scene, frame()), expected)) << "on the second try";

        const bool beforePixels = outcome.picture.mean().alpha == 0.0f;
        inPasses += beforePixels;
        longestWayOut = std::max(longestWayOut, monitor.questionsSinceAbort());
        n += isLongForm() ? 1 : beforePixels ? 5 : 100;
    }
    EXPECT_GT(inPasses, 5) << "the passes do not hear of the renderer's abort";
    report("%d aborts, %d of them before the first visible pixel; at most %d more questions\n", tried, inPasses,
           longestWayOut);
}

OVERNIGHT_TRIAL(Aborts);

} // namespace
} // namespace Overnight
