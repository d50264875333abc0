// The thread pool: the reader libraries call it and hand it their procedures, and the renderer's memory tracker
// calls the pool's accounts, all through tables.

#include "krael/memory_tracker.h"
#include "kutils/tag_data_provider.h"
#include "kutils/thread_manager.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

using namespace Interfaces;
using namespace KUtils;

// The destructor's slot in the tables of the pool and of its two procedure types. GCC gives a
// virtual destructor two neighbouring entries where the hosts' compiler gives one, so hostSlotOf
// has to know its place to turn GCC's index into the hosts' slot. With the destructor at 0,
// terminateThreads has index 2 in GCC's table and slot 1 in the hosts'.
constexpr std::ptrdiff_t kDestructor = 0;
// With no destructor in the table nothing is doubled, so GCC's index and the hosts' slot are the
// same and the first function has slot 0. A virtual destructor added to either class would take an
// entry of its own and at least change the table's length.
constexpr std::ptrdiff_t kNoDestructor = -1; ///< The tracker and the pool's accounts are never deleted by a caller.

// The slot rows notice a function that moves, the length rows one that is added behind the last,
// which would leave the other slots as they are. A length is the last slot plus one:
// getMemoryTracked has slot 8, so the pool's table has 9 entries.
TEST(ThreadManagerInterface, KeepsTheSlotsOfThePoolAndOfItsProcedures)
{
    // The rows may stand in any order, as each carries its own slot; what counts is the order of
    // declaration in the classes. If startThreadIndexed and startThread changed places there, a
    // caller of slot 5 would pass two arguments to a function that reads three.
    expectSlots({
        {"ThreadManager::terminateThreads", 1,
         hostSlotOf(withSignature<void(bool)>(&ThreadManager::terminateThreads), kDestructor)},
        {"ThreadManager::runParallel", 2,
         hostSlotOf(withSignature<int(int, KUtils::ParallelProcedure*, KUtils::ProgressCallback*, bool)>(
                        &ThreadManager::runParallel),
                    kDestructor)},
        {"ThreadManager::setThreadPriority", 3,
         hostSlotOf(withSignature<void(KUtils::ThreadPriority)>(&ThreadManager::setThreadPriority), kDestructor)},
        {"ThreadManager::startThreadIndexed", 4,
         hostSlotOf(withSignature<int(KUtils::ThreadProcedure*, int64_t, int)>(&ThreadManager::startThreadIndexed),
                    kDestructor)},
        {"ThreadManager::startThread", 5,
         hostSlotOf(withSignature<int(KUtils::ThreadProcedure*, int64_t)>(&ThreadManager::startThread), kDestructor)},
        {"ThreadManager::setStackSize", 6,
         hostSlotOf(withSignature<void(int)>(&ThreadManager::setStackSize), kDestructor)},
        {"ThreadManager::getCurrentThreadIndex", 7,
         hostSlotOf(withSignature<int() const>(&ThreadManager::getCurrentThreadIndex), kDestructor)},
        {"ThreadManager::getMemoryTracked", 8,
         hostSlotOf(withSignature<KUtils::MemoryTrackerTagDataProvider*()>(&ThreadManager::getMemoryTracked),
                    kDestructor)},
        {"ThreadProcedure::run", 1, hostSlotOf(withSignature<void(int64_t)>(&ThreadProcedure::run), kDestructor)},
        {"ThreadProcedure::getName", 2,
         hostSlotOf(withSignature<const char*() const>(&ThreadProcedure::getName), kDestructor)},
        {"ParallelProcedure::run", 1,
         hostSlotOf(withSignature<void(std::atomic<int>&, std::atomic<int>&, int, int)>(&ParallelProcedure::run),
                    kDestructor)},
        {"ParallelProcedure::getName", 2,
         hostSlotOf(withSignature<const char*() const>(&ParallelProcedure::getName), kDestructor)},
        {"ThreadManager's length", 9, hostTableLength<ThreadManager>(kDestructor)},
        {"ThreadProcedure's length", 3, hostTableLength<ThreadProcedure>(kDestructor)},
        {"ParallelProcedure's length", 3, hostTableLength<ParallelProcedure>(kDestructor)},
    });
}

// The tracker's first three entries have no row of their own. An entry added or removed among them
// still shows, since it moves registerProvider away from slot 3 and changes the length of 6.
TEST(ThreadManagerInterface, KeepsTheSlotsOfTheMemoryAccounts)
{
    using Accounts = MemoryTrackerTagDataProvider;
    expectSlots({
        {"attachMainThread", 0, hostSlotOf(withSignature<int()>(&Accounts::attachMainThread), kNoDestructor)},
        {"detachMainThread", 1, hostSlotOf(withSignature<int()>(&Accounts::detachMainThread), kNoDestructor)},
        {"isMainThreadAttached", 2,
         hostSlotOf(withSignature<int() const>(&Accounts::isMainThreadAttached), kNoDestructor)},
        {"isCurrentThreadMain", 3,
         hostSlotOf(withSignature<int() const>(&Accounts::isCurrentThreadMain), kNoDestructor)},
        {"collectTagData", 4,
         hostSlotOf(withSignature<void(KUtils::TagTable&)>(&Accounts::collectTagData), kNoDestructor)},
        {"MemoryTracker::registerProvider", 3,
         hostSlotOf(withSignature<void(KUtils::MemoryTrackerTagDataProvider&)>(&MemoryTracker::registerProvider),
                    kNoDestructor)},
        {"MemoryTracker::unregisterProvider", 4,
         hostSlotOf(withSignature<void(KUtils::MemoryTrackerTagDataProvider&)>(&MemoryTracker::unregisterProvider),
                    kNoDestructor)},
        {"MemoryTracker::report", 5,
         hostSlotOf(withSignature<void(const KUtils::TagTable&)>(&MemoryTracker::report), kNoDestructor)},
        {"the accounts' length", 5, hostTableLength<Accounts>(kNoDestructor)},
        {"MemoryTracker's length", 6, hostTableLength<MemoryTracker>(kNoDestructor)},
    });
}

// Answers that cross a table are read as 32 bits.
static_assert(std::is_same_v<decltype(std::declval<ThreadManager&>().startThread(nullptr, 0)), int>);
// The comparison is for the exact type, because a bool would convert to int without a word from
// the compiler. On x64 a bool result defines only the low byte of the register, so a caller that
// reads 32 bits could see leftovers above it. The calls stand inside decltype and are never run,
// so the null procedure does no harm.
static_assert(std::is_same_v<decltype(std::declval<ThreadManager&>().startThreadIndexed(nullptr, 0, 0)), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().attachMainThread()), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().detachMainThread()), int>);
// This and the next one answer a yes-or-no question, yet must stay int for the same reason.
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().isMainThreadAttached()), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().isCurrentThreadMain()), int>);

// The two counters that the pool writes into a reader library's procedure.
static_assert(offsetof(ParallelProcedure, progressCounter) == 8 && sizeof(ParallelProcedure::progressCounter) == 4);
// The table pointer takes bytes 0 to 7 and progressCounter 8 to 11, which puts this word at 12
// without padding.
static_assert(offsetof(ParallelProcedure, abortWord) == 12 && sizeof(ParallelProcedure::abortWord) == 4);
// 12 + 4 = 16, so nothing lies behind the abort word. The fields of a class derived from this one
// start at byte 16, and a field added here would move them.
static_assert(sizeof(ParallelProcedure) == 16);

} // namespace
