#pragma once

#include "cdrutils/array.h"
#include "kutils/event.h"
#include "kutils/memory.h"
#include "kutils/thread_manager.h"

#include <atomic>
#include <cstdint>
#include <ranges>
#include <utility>

namespace KUtils {
class CriticalSection;
}

namespace CDRUtils {

class CdrParallel;

/// One thread's share of a pass, and the pooled thread that stays parked for it between runs.
///
/// The main plug-in and the bridge drive each other's passes, and delete each other's jobs, so the fields and the
/// virtual functions keep this order.
class Job : public KUtils::ThreadProcedure, public KUtils::HeapObject {
public:
    Job();
    /// Stops the thread, first of the jobs after this one.
    ~Job() override;

    std::int64_t rangeStart = 0;
    std::int64_t rangeCount = 1;
    std::int64_t rangeEnd = 0; ///< Exclusive. A share may be empty.
    int param = 0;             ///< What CdrParallel::run was given: a mode or a phase.
    int index = 0;             ///< From 0 to the owner's jobCount - 1.
    CdrParallel* owner = nullptr;
    Job* next = nullptr; ///< Owned.
    KUtils::Event startEvent{KUtils::Event::Reset::Manual};
    KUtils::Event doneEvent;
    KUtils::Event quitEvent;
    KUtils::Event exitedEvent;

    /// The thread's body: runs the owner's job body each time startEvent is set, until quitEvent is.
    void run(std::int64_t index) override;
    const char* getName() const override;

    auto items() const { return std::views::iota(rangeStart, rangeEnd); }

    /// For a step that the jobs must take in index order. Waits until every job before this one has called
    /// passTurn(); after the last, it is the first one's turn again. Returns true when the pass was aborted instead.
    [[nodiscard]] bool waitTurn();
    void passTurn();

    /// Whether the system gave all four events.
    bool hasEvents() const;

    /// Asks the thread of this job and of the jobs after it to leave, the last first, and waits until each has. The
    /// jobs then have no owner, and are ready to be deleted.
    void stopThreads();

private:
    void stopThread();
};

/// A job body that is not the pass's own doParallelJob().
class TMTJobProcHolderInterface : public KUtils::HeapObject {
public:
    virtual ~TMTJobProcHolderInterface() = default;
    virtual void call(Job* job) = 0;
};

/// A member function of `T` as a job body.
template <class T>
class TMTJobProcHolder final : public TMTJobProcHolderInterface {
public:
    TMTJobProcHolder(T* object, void (T::*proc)(Job*)) : object(object), proc(proc) {}

    void call(Job* job) override
    {
        if (object)
            (object->*proc)(job);
    }

    T* object;
    void (T::*proc)(Job*);
};

/// Base of every multi-threaded pass: override doParallelJob() and getName(), then call splitWork() and run().
/// LambdaPass and parallelFor() below save the class.
///
/// All jobs of a run execute at once, each on a pooled thread that stays parked until the next run. Without a thread
/// manager, or when the threads cannot be had, a single job runs on the caller's thread: size per-job tables by
/// jobCount, not by what was asked for. One thread at a time may drive a pass.
///
/// The main plug-in and the bridge drive each other's passes (the decoders of a shared frame), so the fields and the
/// virtual functions keep this order.
class CdrParallel {
public:
    static constexpr int kDefaultThreadCount = -1;

    /// With a null `threadManager` the global one is taken at the first initThreads().
    explicit CdrParallel(KUtils::ThreadManager* threadManager = nullptr);
    CdrParallel(const CdrParallel&) = delete;
    CdrParallel& operator=(const CdrParallel&) = delete;
    virtual ~CdrParallel();

    /// The work of one job. An exception that leaves it is logged and aborts the pass.
    virtual void doParallelJob(Job& /*job*/) {}
    virtual const char* getName() const { return "CdrParallel"; }
    /// True once a job has called abort(), or the user has aborted the run's progress callback. Poll it every few
    /// thousand items.
    virtual bool isAborted() const;
    /// A new job, with no owner; null when out of memory.
    virtual Job* createJob();
    virtual int getDefaultThreadCount() const { return KUtils::getNumThreads(); }

    /// Prepares `threads` jobs, keeping the present ones if their number is right.
    void initThreads(int threads = kDefaultThreadCount);
    /// Deals out [0, total) in order, in shares that differ by one item at most. Calls initThreads() if nobody has.
    void splitWork(std::int64_t total);
    /// Runs every job and waits for them, reporting `progressCount` to `progress` every 10 ms. Deletes the holder.
    void run(int param = 0, KUtils::ProgressCallback* progress = nullptr);
    /// As run(), but with the holder's call() in place of doParallelJob(), and the `param` of the last run.
    void runWithHolder(KUtils::ProgressCallback* progress = nullptr);

    /// As run(), but with `body(Job&)` in place of doParallelJob(), and the `param` of the last run.
    template <class Body>
    void runWithHolder(Body body, KUtils::ProgressCallback* progress = nullptr)
    {
        struct Borrowed final : TMTJobProcHolderInterface {
            explicit Borrowed(Body& body) : body(body) {}
            void call(Job* job) override { body(*job); }
            Body& body;
        } borrowed(body);
        deleteHolder();
        holder = &borrowed; // Never deleted: taken back before it goes out of scope.
        runWithHolder(progress);
        holder = nullptr;
    }

    /// For job bodies: waits until every job has arrived here or finished. Returns true, to all of them alike, when
    /// the pass is aborted.
    [[nodiscard]] bool barrier();

    /// For job bodies: asks the others to stop, for instance when out of memory.
    void abort() { abortFlag = 1; }

    /// For callers that deal out the work in their own way.
    Job& job(int index);

    std::atomic<std::int32_t> progressCount{0};  ///< Stored or added to by job bodies. Zeroed by each run.
    std::int32_t jobCount = 0;                   ///< 0 until the first initThreads().
    TMTJobProcHolderInterface* holder = nullptr; ///< Owned. The body that runWithHolder() runs.
    void* userData = nullptr;                    ///< For the derived class; the base never reads it.
    KUtils::ProgressCallback* progress = nullptr;
    std::atomic<std::uint32_t> abortFlag{0}; ///< Non-zero once a job has called abort(). Cleared by each run.
    // The rest is the base's own, though another module's copy of it reads and writes them too.

    KUtils::Event barrierEnter{KUtils::Event::Reset::Manual};
    KUtils::Event barrierLeave{KUtils::Event::Reset::Manual};
    /// Jobs inside the barrier, and in the bits from kBarrierLeftShift on the jobs of the run that have finished.
    std::atomic<std::int32_t> barrierCount{0};
    const char* name = nullptr; ///< getName(), as initThreads() found it.
    Job* firstJob = nullptr;    ///< Owns the chain.
    std::atomic<std::int32_t> turn{0};
    CdrArray<KUtils::Event, int> turnEvents;
    CdrArray<void*, int> threadHandles; ///< Of the pooled threads, by job index. Owned.
    KUtils::ThreadManager* threadManager;
    std::atomic<std::int32_t> startedCount{0};
    KUtils::Event allStarted;

private:
    friend class Job;
    friend void releaseGlobalThreadManager();

    bool isListed() const;
    void deleteHolder();
    /// Stops the job threads and frees the jobs.
    void deleteJobs();
    bool startJobs(int threads);
    void closeThreadHandles();
    void startRun(bool setParam, int param, KUtils::ProgressCallback* progress);
    void waitForJobs();
    /// Runs the body on `job` and then counts it out of the barrier.
    void runBody(Job& job) noexcept;
    void leaveBarrierForGood();
    void openBarrier();
};

/// A pass whose jobs run `body(Job&)`. `name` must outlive it.
template <class Body>
class LambdaPass final : public CdrParallel {
public:
    LambdaPass(const char* name, Body body) : passName_(name), body_(std::move(body)) {}

    void doParallelJob(Job& job) override { body_(job); }
    const char* getName() const override { return passName_; }

private:
    const char* passName_;
    Body body_;
};

/// Runs `body(Job&)` over the items [0, total) on the default number of threads. False when it was aborted.
///
///     parallelFor("MTScale", cells.count(), progress, [&](Job& job) {
///         for (const std::int64_t i : job.items())
///             cells[i] *= scale;
///     });
template <class Body>
bool parallelFor(const char* name, std::int64_t total, KUtils::ProgressCallback* progress, Body body)
{
    LambdaPass pass(name, std::move(body));
    pass.splitWork(total);
    pass.run(0, progress);
    return !pass.isAborted();
}

/// Registers the pool that passes use by default. Every call counts and needs a release; a second, different manager
/// is logged and ignored. Returns whether `manager` was the registered one already.
bool setGlobalThreadManager(KUtils::ThreadManager* manager);
/// The last release stops the parked jobs of every pass that this module made, after which the pool may be deleted.
/// No pass may be running.
void releaseGlobalThreadManager();
KUtils::ThreadManager* getGlobalThreadManager();
/// Guards the list of live passes.
KUtils::CriticalSection& getParallelRegistryLock();

} // namespace CDRUtils
