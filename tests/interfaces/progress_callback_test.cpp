// The progress callback: the renderer and its host call it through their own table, and the renderer's own callback
// derives from the same base, fields included.

#include "kutils/progress_callback.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "tests/support/recording_progress.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace Interfaces;
using KUtils::AbortListener;
using KUtils::ProgressCallback;

constexpr std::ptrdiff_t kDestructor = 0;

TEST(ProgressCallbackInterface, KeepsTheSlotsOfTheRenderersTable)
{
    using P = ProgressCallback;
    expectSlots({
        {"getInterface", hostSlotOf(&P::getInterface, kDestructor), 1},
        {"unregisterInterface", hostSlotOf(&P::unregisterInterface, kDestructor), 4},
        {"resetTotal", hostSlotOf(&P::resetTotal, kDestructor), 5},
        {"reservedQuery1", hostSlotOf(&P::reservedQuery1, kDestructor), 6},
        {"setTotal", hostSlotOf(&P::setTotal, kDestructor), 7},
        {"getTotal", hostSlotOf(&P::getTotal, kDestructor), 8},
        {"addTotal", hostSlotOf(&P::addTotal, kDestructor), 9},
        {"setCurrent", hostSlotOf(&P::setCurrent, kDestructor), 10},
        {"getCurrent", hostSlotOf(&P::getCurrent, kDestructor), 11},
        {"reservedOperation1", hostSlotOf(&P::reservedOperation1, kDestructor), 12},
        {"setText", hostSlotOf(&P::setText, kDestructor), 13},
        {"isAborted", hostSlotOf(&P::isAborted, kDestructor), 14},
        {"reservedQuery2", hostSlotOf(&P::reservedQuery2, kDestructor), 15},
        {"setAbort", hostSlotOf(&P::setAbort, kDestructor), 16},
        {"addListener", hostSlotOf(&P::addListener, kDestructor), 17},
        {"removeListener", hostSlotOf(&P::removeListener, kDestructor), 18},
        {"hasListener", hostSlotOf(&P::hasListener, kDestructor), 19},
        {"wantsMessagePump", hostSlotOf(&P::wantsMessagePump, kDestructor), 20},
        {"update", hostSlotOf(&P::update, kDestructor), 21},
        {"reservedQuery3", hostSlotOf(&P::reservedQuery3, kDestructor), 22},
        {"reservedOperation2", hostSlotOf(&P::reservedOperation2, kDestructor), 23},
        {"print", hostSlotOf(&P::print, kDestructor), 24},
        {"reservedOperation3", hostSlotOf(&P::reservedOperation3, kDestructor), 25},
        {"reservedOperation4", hostSlotOf(&P::reservedOperation4, kDestructor), 26},
        {"beginParallel", hostSlotOf(&P::beginParallel, kDestructor), 27},
        {"endParallel", hostSlotOf(&P::endParallel, kDestructor), 28},
        {"reservedOperation5", hostSlotOf(&P::reservedOperation5, kDestructor), 29},
        {"reservedOperation6", hostSlotOf(&P::reservedOperation6, kDestructor), 30},
        {"begin", hostSlotOf(&P::begin, kDestructor), 31},
        {"end", hostSlotOf(&P::end, kDestructor), 32},
        {"reservedOperation7", hostSlotOf(&P::reservedOperation7, kDestructor), 33},
        {"reservedOperation8", hostSlotOf(&P::reservedOperation8, kDestructor), 34},
        {"printDebug", hostSlotOf(&P::printDebug, kDestructor), 35},
        {"printWarning", hostSlotOf(&P::printWarning, kDestructor), 36},
        {"printErrorChain", hostSlotOf(&P::printErrorChain, kDestructor), 37},
        {"printError", hostSlotOf(&P::printError, kDestructor), 38},
        {"printInfo", hostSlotOf(&P::printInfo, kDestructor), 39},
        {"reservedOperation9", hostSlotOf(&P::reservedOperation9, kDestructor), 40},
        {"vprint", hostSlotOf(&P::vprint, kDestructor), 41},
        {"AbortListener::setAbort", hostSlotOf(&AbortListener::setAbort, kDestructor), 5},
    });
}

// The answers that cross the table are 32 bits wide, as the renderer reads them.
static_assert(std::is_same_v<decltype(std::declval<ProgressCallback&>().isAborted()), int>);
static_assert(std::is_same_v<decltype(std::declval<ProgressCallback&>().setTotal(0)), int>);

struct Listener : AbortListener {
    void setAbort(int) override {}
};

TEST(ProgressCallbackInterface, KeepsTheTotalAndTheListenersAfterThePluginBase)
{
    static_assert(sizeof(ProgressCallback) == 48, "plug-in base 16, total 4 and padding, listener list 24");
    TestSupport::RecordingProgress progress;
    Listener first, second;
    (void)progress.setTotal(7);
    ASSERT_TRUE(progress.addListener(&first) && progress.addListener(&second));

    EXPECT_EQ(readAt<std::int32_t>(&progress, 16), 7);
    // The listener list: count, growth step (doubling), capacity, data.
    EXPECT_EQ(readAt<std::int32_t>(&progress, 24), 2);
    EXPECT_EQ(readAt<std::int32_t>(&progress, 28), -1);
    EXPECT_GE(readAt<std::int32_t>(&progress, 32), 2);
    const auto* const listeners = readAt<AbortListener* const*>(&progress, 40);
    EXPECT_EQ(listeners[0], &first);
    EXPECT_EQ(listeners[1], &second);
}

// The renderer may hand its own error chains to a callback of this library, whose default reads them.
static_assert(offsetof(ErrorInfo, function) == 0);
static_assert(offsetof(ErrorInfo, message) == 8 && sizeof(ErrorInfo::message) == 512);
static_assert(offsetof(ErrorInfo, code) == 520 && sizeof(ErrorInfo::code) == 4);
static_assert(offsetof(ErrorInfo, cause) == 528 && sizeof(ErrorInfo::cause) == 8);
static_assert(offsetof(ErrorInfo, freeRecord) == 536);
static_assert(offsetof(ErrorInfo, referenceCount) == 544 && sizeof(ErrorInfo::referenceCount) == 4);
static_assert(sizeof(ErrorInfo) == 552);

} // namespace
