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
        {"getInterface", 1, hostSlotOf(&P::getInterface, kDestructor)},
        {"unregisterInterface", 4, hostSlotOf(&P::unregisterInterface, kDestructor)},
        {"resetTotal", 5, hostSlotOf(&P::resetTotal, kDestructor)},
        {"reservedQuery1", 6, hostSlotOf(&P::reservedQuery1, kDestructor)},
        {"setTotal", 7, hostSlotOf(&P::setTotal, kDestructor)},
        {"getTotal", 8, hostSlotOf(&P::getTotal, kDestructor)},
        {"addTotal", 9, hostSlotOf(&P::addTotal, kDestructor)},
        {"setCurrent", 10, hostSlotOf(&P::setCurrent, kDestructor)},
        {"getCurrent", 11, hostSlotOf(&P::getCurrent, kDestructor)},
        {"reservedOperation1", 12, hostSlotOf(&P::reservedOperation1, kDestructor)},
        {"setText", 13, hostSlotOf(&P::setText, kDestructor)},
        {"isAborted", 14, hostSlotOf(&P::isAborted, kDestructor)},
        {"reservedQuery2", 15, hostSlotOf(&P::reservedQuery2, kDestructor)},
        {"setAbort", 16, hostSlotOf(&P::setAbort, kDestructor)},
        {"addListener", 17, hostSlotOf(&P::addListener, kDestructor)},
        {"removeListener", 18, hostSlotOf(&P::removeListener, kDestructor)},
        {"hasListener", 19, hostSlotOf(&P::hasListener, kDestructor)},
        {"wantsMessagePump", 20, hostSlotOf(&P::wantsMessagePump, kDestructor)},
        {"update", 21, hostSlotOf(&P::update, kDestructor)},
        {"reservedQuery3", 22, hostSlotOf(&P::reservedQuery3, kDestructor)},
        {"reservedOperation2", 23, hostSlotOf(&P::reservedOperation2, kDestructor)},
        {"print", 24, hostSlotOf(&P::print, kDestructor)},
        {"reservedOperation3", 25, hostSlotOf(&P::reservedOperation3, kDestructor)},
        {"reservedOperation4", 26, hostSlotOf(&P::reservedOperation4, kDestructor)},
        {"beginParallel", 27, hostSlotOf(&P::beginParallel, kDestructor)},
        {"endParallel", 28, hostSlotOf(&P::endParallel, kDestructor)},
        {"reservedOperation5", 29, hostSlotOf(&P::reservedOperation5, kDestructor)},
        {"reservedOperation6", 30, hostSlotOf(&P::reservedOperation6, kDestructor)},
        {"begin", 31, hostSlotOf(&P::begin, kDestructor)},
        {"end", 32, hostSlotOf(&P::end, kDestructor)},
        {"reservedOperation7", 33, hostSlotOf(&P::reservedOperation7, kDestructor)},
        {"reservedOperation8", 34, hostSlotOf(&P::reservedOperation8, kDestructor)},
        {"printDebug", 35, hostSlotOf(&P::printDebug, kDestructor)},
        {"printWarning", 36, hostSlotOf(&P::printWarning, kDestructor)},
        {"printErrorChain", 37, hostSlotOf(&P::printErrorChain, kDestructor)},
        {"printError", 38, hostSlotOf(&P::printError, kDestructor)},
        {"printInfo", 39, hostSlotOf(&P::printInfo, kDestructor)},
        {"reservedOperation9", 40, hostSlotOf(&P::reservedOperation9, kDestructor)},
        {"vprint", 41, hostSlotOf(&P::vprint, kDestructor)},
        {"AbortListener::setAbort", 5, hostSlotOf(&AbortListener::setAbort, kDestructor)},
        {"ProgressCallback's length", 42, hostTableLength<P>(kDestructor)},
        {"AbortListener's length", 6, hostTableLength<AbortListener>(kDestructor)},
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
