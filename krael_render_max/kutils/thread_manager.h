#pragma once

#include <atomic>
#include <cstdint>

namespace KUtils {

class MemoryTrackerTagDataProvider;
class ProgressCallback;

/// Work that has a pooled thread to itself, for as long as it likes.
class ThreadProcedure {
public:
    virtual ~ThreadProcedure() = default;

    /// Must not throw. The pool does not touch the procedure once this has begun, so it may signal its own end.
    virtual void run(std::int64_t parameter) = 0;
    /// Names the thread in a debugger and in messages. Asked when the work is handed over.
    virtual const char* getName() const { return nullptr; }
};

/// Work that ThreadManager::runParallel splits into one share for each thread.
class ParallelProcedure {
public:
    virtual ~ParallelProcedure() = default;

    /// Runs one share, and should leave early once `abort` is non-zero. `progress` is this share's own count of
    /// finished items. Must not throw.
    virtual void run(std::atomic<int>& abort, std::atomic<int>& progress, int threadIndex, int numThreads) = 0;
    virtual const char* getName() const { return nullptr; }

    std::atomic<int> progressCounter; ///< Finished items that no share counts as its own. Zeroed by each run.
    std::atomic<int> abortWord;       ///< Zeroed by each run, and its result.
};

enum class ThreadPriority { Normal, BelowNormal, Idle };

/// A pool of threads that grows on demand: work that is handed over starts at once, however much is running already.
/// Pooled threads flush denormals to zero. Work may be handed over from any number of threads, pooled ones included.
///
/// The reader libraries call the pool through its table, so the operations keep their order; the procedures that
/// they hand over keep theirs, and a parallel procedure its two counters.
class ThreadManager {
public:
    virtual ~ThreadManager() = default;

    /// Ends all threads, giving each two seconds to finish its work; with `force`, a thread that does not is killed.
    /// Later work starts new threads.
    virtual void terminateThreads(bool force) = 0;

    /// Runs `numThreads` shares (0 for getNumThreads()) and waits for them, passing on progress and aborts five times
    /// a second. Returns the abort word. Throws ExceptionMsg, with no share left running, when a thread cannot be had.
    virtual int runParallel(int numThreads, ParallelProcedure* procedure, ProgressCallback* progress,
                            bool perThreadProgress) = 0;

    /// Applies to work handed over from now on.
    virtual void setThreadPriority(ThreadPriority priority) = 0;

    /// Starts `procedure` and returns 0 at once. Throws ExceptionMsg when a thread cannot be had.
    virtual int startThreadIndexed(ThreadProcedure* procedure, std::int64_t parameter, int threadIndex) = 0;
    /// The same, with thread index 0.
    virtual int startThread(ThreadProcedure* procedure, std::int64_t parameter) = 0;

    /// Applies to threads created from now on; 0 is the system's default.
    virtual void setStackSize(int bytes) = 0;

    /// The index that the calling thread's work was handed over with, or -1 on a thread that is not from this pool.
    virtual int getCurrentThreadIndex() const = 0;

    virtual MemoryTrackerTagDataProvider* getMemoryTracked() { return nullptr; }
};

/// A new pool, which reports to the renderer's memory tracker; null when out of memory.
ThreadManager* createWinThreadManager();
/// Ends the pool's threads and frees it. Accepts null.
void deleteWinThreadManager(ThreadManager* manager);

/// The number of render threads: KRAEL_NUM_THREADS, or else the number of processors. Computed once.
int getNumThreads();

} // namespace KUtils
