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

constexpr std::ptrdiff_t kDestructor = 0;
constexpr std::ptrdiff_t kNoDestructor = -1; ///< The tracker and the pool's accounts are never deleted by a caller.

TEST(ThreadManagerInterface, KeepsTheSlotsOfThePoolAndOfItsProcedures)
{
    expectSlots({
        {"ThreadManager::terminateThreads", 1, hostSlotOf(&ThreadManager::terminateThreads, kDestructor)},
        {"ThreadManager::runParallel", 2, hostSlotOf(&ThreadManager::runParallel, kDestructor)},
        {"ThreadManager::setThreadPriority", 3, hostSlotOf(&ThreadManager::setThreadPriority, kDestructor)},
        {"ThreadManager::startThreadIndexed", 4, hostSlotOf(&ThreadManager::startThreadIndexed, kDestructor)},
        {"ThreadManager::startThread", 5, hostSlotOf(&ThreadManager::startThread, kDestructor)},
        {"ThreadManager::setStackSize", 6, hostSlotOf(&ThreadManager::setStackSize, kDestructor)},
        {"ThreadManager::getCurrentThreadIndex", 7, hostSlotOf(&ThreadManager::getCurrentThreadIndex, kDestructor)},
        {"ThreadManager::getMemoryTracked", 8, hostSlotOf(&ThreadManager::getMemoryTracked, kDestructor)},
        {"ThreadProcedure::run", 1, hostSlotOf(&ThreadProcedure::run, kDestructor)},
        {"ThreadProcedure::getName", 2, hostSlotOf(&ThreadProcedure::getName, kDestructor)},
        {"ParallelProcedure::run", 1, hostSlotOf(&ParallelProcedure::run, kDestructor)},
        {"ParallelProcedure::getName", 2, hostSlotOf(&ParallelProcedure::getName, kDestructor)},
        {"ThreadManager's length", 9, hostTableLength<ThreadManager>(kDestructor)},
        {"ThreadProcedure's length", 3, hostTableLength<ThreadProcedure>(kDestructor)},
        {"ParallelProcedure's length", 3, hostTableLength<ParallelProcedure>(kDestructor)},
    });
}

TEST(ThreadManagerInterface, KeepsTheSlotsOfTheMemoryAccounts)
{
    using Accounts = MemoryTrackerTagDataProvider;
    expectSlots({
        {"attachMainThread", 0, hostSlotOf(&Accounts::attachMainThread, kNoDestructor)},
        {"detachMainThread", 1, hostSlotOf(&Accounts::detachMainThread, kNoDestructor)},
        {"isMainThreadAttached", 2, hostSlotOf(&Accounts::isMainThreadAttached, kNoDestructor)},
        {"isCurrentThreadMain", 3, hostSlotOf(&Accounts::isCurrentThreadMain, kNoDestructor)},
        {"collectTagData", 4, hostSlotOf(&Accounts::collectTagData, kNoDestructor)},
        {"MemoryTracker::registerProvider", 3, hostSlotOf(&MemoryTracker::registerProvider, kNoDestructor)},
        {"MemoryTracker::unregisterProvider", 4, hostSlotOf(&MemoryTracker::unregisterProvider, kNoDestructor)},
        {"MemoryTracker::report", 5, hostSlotOf(&MemoryTracker::report, kNoDestructor)},
        {"the accounts' length", 5, hostTableLength<Accounts>(kNoDestructor)},
        {"MemoryTracker's length", 6, hostTableLength<MemoryTracker>(kNoDestructor)},
    });
}

// Answers that cross a table are read as 32 bits.
static_assert(std::is_same_v<decltype(std::declval<ThreadManager&>().startThread(nullptr, 0)), int>);
static_assert(std::is_same_v<decltype(std::declval<ThreadManager&>().startThreadIndexed(nullptr, 0, 0)), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().attachMainThread()), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().detachMainThread()), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().isMainThreadAttached()), int>);
static_assert(std::is_same_v<decltype(std::declval<MemoryTrackerTagDataProvider&>().isCurrentThreadMain()), int>);

// The two counters that the pool writes into a reader library's procedure.
static_assert(offsetof(ParallelProcedure, progressCounter) == 8 && sizeof(ParallelProcedure::progressCounter) == 4);
static_assert(offsetof(ParallelProcedure, abortWord) == 12 && sizeof(ParallelProcedure::abortWord) == 4);
static_assert(sizeof(ParallelProcedure) == 16);

} // namespace
