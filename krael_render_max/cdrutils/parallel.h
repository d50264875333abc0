#pragma once

#include "kutils/critical_section.h"
#include "kutils/event.h"
#include "kutils/thread_manager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <ranges>
#include <utility>

namespace CDRUtils {

class CdrParallel;

/// One thread's share of a pass.
struct Job {
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 0; ///< Exclusive. A share may be empty.
    int index = 0;             ///< From 0 to the owner's jobCount() - 1.
    int param = 0;             ///< What CdrParallel::run was given: a mode or a phase.
    CdrParallel* owner = nullptr;

    std::int64_t rangeCount() const { return rangeEnd - rangeStart; }
    auto items() const { return std::views::iota(rangeStart, rangeEnd); }

    /// For a step that the jobs must take in index order. Waits until every job before this one has called
    /// passTurn(); after the last, it is the first one's turn again. Returns true when the pass was aborted instead.
    [[nodiscard]] bool waitTurn();
    void passTurn();
};

/// Base of every multi-threaded pass: override doParallelJob() and getName(), then call splitWork() and run().
/// LambdaPass and parallelFor() below save the class.
///
/// All jobs of a run execute at once, each on a pooled thread that stays parked until the next run. Without a thread
/// manager, or when the threads cannot be had, a single job runs on the caller's thread: size per-job tables by
/// jobCount(), not by what was asked for. One thread at a time may drive a pass.
class CdrParallel {
public:
    static constexpr int kDefaultThreadCount = -1;

    /// With a null `threadManager` the global one is used.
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
    virtual int getDefaultThreadCount() const { return KUtils::getNumThreads(); }

    /// Prepares `threads` jobs, keeping the present ones if their number is right.
    void initThreads(int threads = kDefaultThreadCount);
    /// Deals out [0, total) in order, in shares that differ by one item at most. Calls initThreads() if nobody has.
    void splitWork(std::int64_t total);
    /// Runs every job and waits for them, reporting `progressCount` to `progress` every 10 ms.
    void run(int param = 0, KUtils::ProgressCallback* progress = nullptr);

    /// As run(), but with `body(Job&)` in place of doParallelJob(), and the `param` of the last run.
    template <class Body>
    void runWithHolder(Body body, KUtils::ProgressCallback* progress = nullptr)
    {
        runJobs({&body, [](void* object, Job& job) { (*static_cast<Body*>(object))(job); }}, progress);
    }

    /// For job bodies: waits until every job has arrived here or finished. Returns true, to all of them alike, when
    /// the pass is aborted.
    [[nodiscard]] bool barrier();

    /// For job bodies: asks the others to stop, for instance when out of memory.
    void abort() { abortFlag = true; }

    int jobCount() const { return jobCount_; }
    /// For callers that deal out the work in their own way.
    Job& job(int index);

    std::atomic<int> progressCount; ///< Stored or added to by job bodies. Zeroed by each run.
    std::atomic<bool> abortFlag;    ///< Whether a job has called abort(). Cleared by each run.

private:
    friend struct Job;
    friend void releaseGlobalThreadManager();
    class Worker;
    struct Registry;

    /// A borrowed job body.
    struct Holder {
        void* object;
        void (*call)(void* object, Job& job);
    };

    void enterRegistry();
    void leaveRegistry();
    bool startWorkers(int count);
    void dropJobs();
    void runJobs(Holder holder, KUtils::ProgressCallback* progress);
    void runJob(Job& job) noexcept;
    void openBarrierIfComplete();

    KUtils::ThreadManager* threadManager_;
    const char* name_ = nullptr;
    int jobCount_ = 0;
    Worker* workers_ = nullptr; ///< jobCount_ of them, or null when callerJob_ is the only job.
    Job callerJob_;

    Holder holder_ = {};
    KUtils::ProgressCallback* progress_ = nullptr;
    std::atomic<int> turn_;

    KUtils::CriticalSection barrierLock_;
    /// Rounds use the gates in turn, so that one can be shut while jobs are still leaving through the other.
    KUtils::Event barrierGates_[2] = {KUtils::Event(KUtils::Event::Reset::Manual),
                                      KUtils::Event(KUtils::Event::Reset::Manual)};
    int currentGate_ = 0;
    int waitingJobs_ = 0;
    int runningJobs_ = 0;
    bool abortedAtBarrier_ = false;

    /// Lists the pass for releaseGlobalThreadManager(). The passes of a shared frame may end in another module.
    Registry* registry_ = nullptr;
    CdrParallel* nextLive_ = nullptr;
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
/// The last release stops the parked jobs of every pass, after which the pool may be deleted. No pass may be running.
void releaseGlobalThreadManager();
KUtils::ThreadManager* getGlobalThreadManager();

} // namespace CDRUtils
