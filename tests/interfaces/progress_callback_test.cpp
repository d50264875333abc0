// The progress callback: the renderer and its host call it through their own table, and the renderer's own callback
// derives from the same base, fields included.

#include "kutils/progress_callback.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "tests/support/recording_progress.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace Interfaces;
using KUtils::AbortListener;
using KUtils::ProgressCallback;

// Slot of the destructor in both tables checked below. The Microsoft C++ ABI gives a virtual
// destructor one table entry and the Itanium ABI, used on Linux, gives it two, so the place of
// every function behind it depends on the build, and the slot lookups need to know where it sits.
constexpr std::ptrdiff_t kDestructor = 0;

TEST(ProgressCallbackInterface, KeepsTheSlotsOfTheRenderersTable)
{
    using P = ProgressCallback;
    // The numbers are positions in the table, so a virtual function inserted, removed or moved
    // shifts those behind it and fails their rows. Slots 2 and 3 have no row of their own but
    // count towards the length. The two lengths guard the ends: vprint in slot 41 makes 42
    // entries, and setAbort in slot 5 makes 6 for AbortListener, so a function appended to either
    // class fails too.
    expectSlots({
        {"getInterface", 1, hostSlotOf(withSignature<PluginInterface*(InterfaceID)>(&P::getInterface), kDestructor)},
        {"unregisterInterface", 4,
         hostSlotOf(withSignature<bool(PluginInterface*)>(&P::unregisterInterface), kDestructor)},
        {"resetTotal", 5, hostSlotOf(withSignature<bool()>(&P::resetTotal), kDestructor)},
        {"reservedQuery1", 6, hostSlotOf(withSignature<int()>(&P::reservedQuery1), kDestructor)},
        {"setTotal", 7, hostSlotOf(withSignature<int(int)>(&P::setTotal), kDestructor)},
        {"getTotal", 8, hostSlotOf(withSignature<int() const>(&P::getTotal), kDestructor)},
        {"addTotal", 9, hostSlotOf(withSignature<void(int)>(&P::addTotal), kDestructor)},
        {"setCurrent", 10, hostSlotOf(withSignature<void(int)>(&P::setCurrent), kDestructor)},
        {"getCurrent", 11, hostSlotOf(withSignature<int() const>(&P::getCurrent), kDestructor)},
        {"reservedOperation1", 12, hostSlotOf(withSignature<void()>(&P::reservedOperation1), kDestructor)},
        {"setText", 13, hostSlotOf(withSignature<void(const char*)>(&P::setText), kDestructor)},
        {"isAborted", 14, hostSlotOf(withSignature<int()>(&P::isAborted), kDestructor)},
        {"reservedQuery2", 15, hostSlotOf(withSignature<int()>(&P::reservedQuery2), kDestructor)},
        {"setAbort", 16, hostSlotOf(withSignature<void(int)>(&P::setAbort), kDestructor)},
        {"addListener", 17, hostSlotOf(withSignature<bool(KUtils::AbortListener*)>(&P::addListener), kDestructor)},
        {"removeListener", 18,
         hostSlotOf(withSignature<bool(KUtils::AbortListener*)>(&P::removeListener), kDestructor)},
        {"hasListener", 19,
         hostSlotOf(withSignature<bool(KUtils::AbortListener*) const>(&P::hasListener), kDestructor)},
        {"wantsMessagePump", 20, hostSlotOf(withSignature<bool() const>(&P::wantsMessagePump), kDestructor)},
        {"update", 21, hostSlotOf(withSignature<void()>(&P::update), kDestructor)},
        {"reservedQuery3", 22, hostSlotOf(withSignature<int()>(&P::reservedQuery3), kDestructor)},
        {"reservedOperation2", 23, hostSlotOf(withSignature<void()>(&P::reservedOperation2), kDestructor)},
        {"print", 24, hostSlotOf(withSignature<void(KUtils::MessageLevel, const char*, ...)>(&P::print), kDestructor)},
        {"reservedOperation3", 25, hostSlotOf(withSignature<void()>(&P::reservedOperation3), kDestructor)},
        {"reservedOperation4", 26, hostSlotOf(withSignature<void()>(&P::reservedOperation4), kDestructor)},
        {"beginParallel", 27, hostSlotOf(withSignature<void()>(&P::beginParallel), kDestructor)},
        {"endParallel", 28, hostSlotOf(withSignature<void()>(&P::endParallel), kDestructor)},
        {"reservedOperation5", 29, hostSlotOf(withSignature<void()>(&P::reservedOperation5), kDestructor)},
        {"reservedOperation6", 30, hostSlotOf(withSignature<void()>(&P::reservedOperation6), kDestructor)},
        {"begin", 31, hostSlotOf(withSignature<void()>(&P::begin), kDestructor)},
        {"end", 32, hostSlotOf(withSignature<void()>(&P::end), kDestructor)},
        {"reservedOperation7", 33, hostSlotOf(withSignature<void()>(&P::reservedOperation7), kDestructor)},
        {"reservedOperation8", 34, hostSlotOf(withSignature<void()>(&P::reservedOperation8), kDestructor)},
        {"printDebug", 35, hostSlotOf(withSignature<void(const char*, ...)>(&P::printDebug), kDestructor)},
        {"printWarning", 36, hostSlotOf(withSignature<void(const char*, ...)>(&P::printWarning), kDestructor)},
        {"printErrorChain", 37, hostSlotOf(withSignature<void(const ErrorInfoRef&)>(&P::printErrorChain), kDestructor)},
        {"printError", 38, hostSlotOf(withSignature<void(const char*, ...)>(&P::printError), kDestructor)},
        {"printInfo", 39, hostSlotOf(withSignature<void(const char*, ...)>(&P::printInfo), kDestructor)},
        {"reservedOperation9", 40, hostSlotOf(withSignature<void()>(&P::reservedOperation9), kDestructor)},
        {"vprint", 41,
         hostSlotOf(withSignature<void(KUtils::MessageLevel, const char*, std::va_list)>(&P::vprint), kDestructor)},
        {"AbortListener::setAbort", 5, hostSlotOf(withSignature<void(int)>(&AbortListener::setAbort), kDestructor)},
        {"ProgressCallback's length", 42, hostTableLength<P>(kDestructor)},
        {"AbortListener's length", 6, hostTableLength<AbortListener>(kDestructor)},
    });
}

// The answers that cross the table are 32 bits wide, as the renderer reads them.
static_assert(std::is_same_v<decltype(std::declval<ProgressCallback&>().isAborted()), int>);
// The call stands inside decltype and is never run, so no callback object is needed. The exact
// type matters because on x64 a bool result defines only the low byte of the return register, and
// a caller that reads 32 bits would take in whatever the rest holds.
static_assert(std::is_same_v<decltype(std::declval<ProgressCallback&>().setTotal(0)), int>);

// The test below compares only the addresses of its listeners, so the override has nothing to do.
struct Listener : AbortListener {
    void setAbort(int) override {}
};

// Values go in through the public functions and are read back by raw offset, which shows that the
// setters store where outside code looks, not just that the fields exist.
TEST(ProgressCallbackInterface, KeepsTheTotalAndTheListenersAfterThePluginBase)
{
    static_assert(sizeof(ProgressCallback) == 48, "plug-in base 16, total 4 and padding, listener list 24");
    // The offsets below count from this derived object, which works because its ProgressCallback
    // part begins at the same address.
    TestSupport::RecordingProgress progress;
    Listener first, second;
    (void)progress.setTotal(7);
    // Fatal on failure, since the reads at the end follow the list's data pointer and expect two
    // entries there. The first listener is added before the second, and the order is checked.
    ASSERT_TRUE(progress.addListener(&first) && progress.addListener(&second));

    EXPECT_EQ(readAt<std::int32_t>(&progress, 16), 7);
    // The listener list: count, growth step (doubling), capacity, data.
    EXPECT_EQ(readAt<std::int32_t>(&progress, 24), 2);
    EXPECT_EQ(readAt<std::int32_t>(&progress, 28), -1);
    // Only a lower bound: the list may reserve more room than its two entries take.
    EXPECT_GE(readAt<std::int32_t>(&progress, 32), 2);
    // The capacity ends at 36, and four bytes of padding bring the pointer to its 8-byte boundary
    // at 40. It ends at 48, the size asserted above. The entries are the listeners' own addresses,
    // not copies.
    const auto* const listeners = readAt<AbortListener* const*>(&progress, 40);
    EXPECT_EQ(listeners[0], &first);
    EXPECT_EQ(listeners[1], &second);
}

// The renderer may hand its own error chains to a callback of this library, whose default reads them.
static_assert(offsetof(ErrorInfo, function) == 0);
// The text lies inside the record, not behind a pointer: 8 + 512 = 520, where the code follows.
static_assert(offsetof(ErrorInfo, message) == 8 && sizeof(ErrorInfo::message) == 512);
// The width is checked as well because the offsets alone would not show a change: an 8-byte code
// would fill the padding from 524 to 528 and leave the next field in place.
static_assert(offsetof(ErrorInfo, code) == 520 && sizeof(ErrorInfo::code) == 4);
static_assert(offsetof(ErrorInfo, cause) == 528 && sizeof(ErrorInfo::cause) == 8);
static_assert(offsetof(ErrorInfo, freeRecord) == 536);
static_assert(offsetof(ErrorInfo, referenceCount) == 544 && sizeof(ErrorInfo::referenceCount) == 4);
// The count ends at 548, and alignment to 8 bytes rounds the record up to 552.
static_assert(sizeof(ErrorInfo) == 552);

} // namespace
