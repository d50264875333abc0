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
        {"ThreadManager::terminateThreads", hostSlotOf(&ThreadManager::terminateThreads, kDestructor), 1},
        {"ThreadManager::runParallel", hostSlotOf(&ThreadManager::runParallel, kDestructor), 2},
        {"ThreadManager::setThreadPriority", hostSlotOf(&ThreadManager::setThreadPriority, kDestructor), 3},
        {"ThreadManager::startThreadIndexed", hostSlotOf(&ThreadManager::startThreadIndexed, kDestructor), 4},
        {"ThreadManager::startThread", hostSlotOf(&ThreadManager::startThread, kDestructor), 5},
        {"ThreadManager::setStackSize", hostSlotOf(&ThreadManager::setStackSize, kDestructor), 6},
        {"ThreadManager::getCurrentThreadIndex", hostSlotOf(&ThreadManager::getCurrentThreadIndex, kDestructor), 7},
        {"ThreadManager::getMemoryTracked", hostSlotOf(&ThreadManager::getMemoryTracked, kDestructor), 8},
        {"ThreadProcedure::run", hostSlotOf(&ThreadProcedure::run, kDestructor), 1},
        {"ThreadProcedure::getName", hostSlotOf(&ThreadProcedure::getName, kDestructor), 2},
        {"ParallelProcedure::run", hostSlotOf(&ParallelProcedure::run, kDestructor), 1},
        {"ParallelProcedure::getName", hostSlotOf(&ParallelProcedure::getName, kDestructor), 2},
    });
}

TEST(ThreadManagerInterface, KeepsTheSlotsOfTheMemoryAccounts)
{
    using Accounts = MemoryTrackerTagDataProvider;
    expectSlots({
        {"attachMainThread", hostSlotOf(&Accounts::attachMainThread, kNoDestructor), 0},
        {"detachMainThread", hostSlotOf(&Accounts::detachMainThread, kNoDestructor), 1},
        {"isMainThreadAttached", hostSlotOf(&Accounts::isMainThreadAttached, kNoDestructor), 2},
        {"isCurrentThreadMain", hostSlotOf(&Accounts::isCurrentThreadMain, kNoDestructor), 3},
        {"collectTagData", hostSlotOf(&Accounts::collectTagData, kNoDestructor), 4},
        {"MemoryTracker::registerProvider", hostSlotOf(&MemoryTracker::registerProvider, kNoDestructor), 3},
        {"MemoryTracker::unregisterProvider", hostSlotOf(&MemoryTracker::unregisterProvider, kNoDestructor), 4},
        {"MemoryTracker::report", hostSlotOf(&MemoryTracker::report, kNoDestructor), 5},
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
