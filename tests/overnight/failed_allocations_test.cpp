// Memory runs out at each point of a frame in turn, from reading the cache to the last ray.

#include "tests/overnight/night_scene.h"
#include "tests/support/heap.h"

namespace Overnight {
namespace {

using namespace TestSupport;

/// The fog is the one thing that a render goes on without, after saying so.
bool hasAnnouncedLoss(const Outcome& outcome)
{
    return outcome.errors.find("Particle Shader Fog! It will be disabled") != std::string::npos ||
           outcome.log.find("Fog Light Cache disabled") != std::string::npos;
}

class FailedAllocations : public NightTest {
protected:
    /// With `andLater`, memory stays short for the rest of the frame.
    void failEachInTurn(bool andLater, int shortStride)
    {
        writeCaches();
        const Outcome expected = renderFresh(frame());
        int tried = 0, aborted = 0, announced = 0;
        for (int n = 1;; n += isLongForm() ? 1 : shortStride, ++tried) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
            const LeakCheck leaks;
            Cli::Scene scene(nightScene());
            std::optional<FailAllocation> failure(std::in_place, n, andLater);
            const Outcome outcome = renderAt(scene, frame());
            if (!failure->happened())
                break;
            failure.reset();

            if (!outcome.finished()) {
                ++aborted;
                EXPECT_NE(outcome.errors.find(" memory"), std::string::npos) << outcome.errors;
                EXPECT_EQ(outcome.errors.find("bad_alloc"), std::string::npos) << "an exception left the library";
            } else if (hasAnnouncedLoss(outcome)) {
                ++announced;
            } else {
                EXPECT_TRUE(matches(outcome, expected));
            }
            EXPECT_TRUE(matches(renderAt(scene, frame()), expected)) << "on the second try";
        }
        EXPECT_GT(aborted, 0);
        report("%d allocations failed: %d frames right, %d aborted, %d with the fog or its light cache given up\n",
               tried, tried - aborted - announced, aborted, announced);
    }
};

TEST_P(FailedAllocations, OneGivesTheRightPictureOrAnAbort)
{
    failEachInTurn(false, 29);
}

TEST_P(FailedAllocations, AllFromOneOnGiveTheRightPictureOrAnAbort)
{
    failEachInTurn(true, 89);
}

OVERNIGHT_TRIAL(FailedAllocations);

} // namespace
} // namespace Overnight
