#include "cdrutils/parallel.h"

#include "cdrutils/log.h"
#include "kutils/exception.h"
#include "kutils/immortal.h"
#include "kutils/memory.h"
#include "kutils/progress_callback.h"
#include "kutils/text.h"

#include <algorithm>
#include <exception>

namespace CDRUtils {
namespace {

constexpr DWORD kProgressIntervalMs = 10;
constexpr DWORD kTurnPollMs = 1;
constexpr DWORD kExitPatienceMs = 100;

// Changed only while the library is set up or released, on one thread.
KUtils::ThreadManager* globalThreadManager = nullptr;
int globalThreadManagerSets = 0;

void warnOfMissingThreadManager(const char* passName, bool threadsWereChosen)
{
    constexpr const char* kWarning =
        "Using CdrParallel without a thread manager. The code will run in single threaded mode.\n";
    KUtils::debugPrint("%s", kWarning);
    KUtils::debugPrint("Please check the %s implementation.\n", passName);
    logMessage("[WARNING] %s", kWarning);
    if (threadsWereChosen)
        KUtils::debugPrint("Using CdrParallel without threadManager with 'threads' != -1!When the thread manager is "
                           "missing 'threads' value is FORCED to 1.This may BREAK YOUR code!\n");
}

} // namespace

/// The live passes of one module.
struct CdrParallel::Registry {
    static Registry& ofThisModule()
    {
        static KUtils::Immortal<Registry> registry;
        return registry.value;
    }

    KUtils::CriticalSection lock;
    CdrParallel* first = nullptr;
};

/// A job, and the pooled thread that is parked for it.
class CdrParallel::Worker final : public KUtils::ThreadProcedure {
public:
    /// Throws ExceptionMsg when the thread cannot be had.
    Worker(CdrParallel& owner, int index) : job{.index = index, .owner = &owner}
    {
        if (!turnCame.isValid() || !wake_.isValid() || !done_.isValid())
            throw KUtils::ExceptionMsg("Could not create an event");
        owner.threadManager_->startThreadIndexed(this, index, index);
    }

    ~Worker() override
    {
        if (waitUntilDone(kExitPatienceMs))
            return;
        logMessage("[ERROR] Job of %s did not exit properly!\n", getName());
        waitUntilDone(INFINITE);
    }

    void startRun() { wake_.set(); }

    /// Must come before the destructor, which waits for the thread to leave.
    void requestExit()
    {
        exitRequested_ = true;
        wake_.set();
    }

    bool waitUntilDone(DWORD milliseconds) { return done_.wait(milliseconds); }

    Job job;
    KUtils::Event turnCame;

private:
    void run(std::int64_t) override
    {
        while (wake_.wait() && !exitRequested_) {
            job.owner->runJob(job);
            done_.set();
        }
        done_.set();
    }

    const char* getName() const override { return job.owner->name_; }

    KUtils::Event wake_;
    KUtils::Event done_;
    bool exitRequested_ = false;
};

CdrParallel::CdrParallel(KUtils::ThreadManager* threadManager) : threadManager_(threadManager)
{
    callerJob_.owner = this;
    enterRegistry();
}

CdrParallel::~CdrParallel()
{
    leaveRegistry();
    dropJobs();
}

void CdrParallel::enterRegistry()
{
    registry_ = &Registry::ofThisModule();
    const KUtils::ScopedCriticalSection held(registry_->lock);
    nextLive_ = std::exchange(registry_->first, this);
}

void CdrParallel::leaveRegistry()
{
    const KUtils::ScopedCriticalSection held(registry_->lock);
    CdrParallel** link = &registry_->first;
    while (*link != this)
        link = &(*link)->nextLive_;
    *link = nextLive_;
}

bool CdrParallel::isAborted() const
{
    return abortFlag.load(std::memory_order_relaxed) || (progress_ && progress_->isAborted());
}

Job& CdrParallel::job(int index)
{
    return workers_ ? workers_[index].job : callerJob_;
}

void CdrParallel::initThreads(int threads)
{
    if (!threadManager_) {
        // Another module may have made the pass, but it is this one's release that must drop its jobs.
        leaveRegistry();
        enterRegistry();
        threadManager_ = globalThreadManager;
    }
    name_ = getName();

    if (threadManager_) {
        threads = std::max(threads == kDefaultThreadCount ? getDefaultThreadCount() : threads, 1);
        if (workers_ && jobCount_ == threads)
            return;
        dropJobs();
        if (startWorkers(threads))
            return;
        dropJobs();
    } else {
        warnOfMissingThreadManager(name_, threads != kDefaultThreadCount);
    }
    jobCount_ = 1;
}

bool CdrParallel::startWorkers(int count)
{
    const KUtils::DispensableMemory callerCanDoTheWork;
    try {
        workers_ = KUtils::allocElements<Worker>(count);
        if (!workers_ || !barrierGates_[0].isValid() || !barrierGates_[1].isValid())
            throw KUtils::ExceptionMsg("Could not allocate the jobs");

        threadManager_->setThreadPriority(KUtils::ThreadPriority::BelowNormal);
        for (; jobCount_ < count; ++jobCount_)
            std::construct_at(workers_ + jobCount_, *this, jobCount_);
        return true;
    } catch (const std::exception& error) {
        logMessage("[WARNING] %s will run in single threaded mode: %s\n", name_, error.what());
        return false;
    }
}

void CdrParallel::dropJobs()
{
    if (workers_) {
        std::for_each_n(workers_, jobCount_, [](Worker& worker) { worker.requestExit(); });
        std::destroy_n(workers_, jobCount_);
        vfree(std::exchange(workers_, nullptr));
    }
    jobCount_ = 0;
}

void CdrParallel::splitWork(std::int64_t total)
{
    if (jobCount_ == 0)
        initThreads();

    // total * i / jobCount_, without the overflow.
    const auto boundary = [&](std::int64_t i) { return total / jobCount_ * i + total % jobCount_ * i / jobCount_; };
    for (int i = 0; i < jobCount_; ++i) {
        job(i).rangeStart = boundary(i);
        job(i).rangeEnd = boundary(i + 1);
    }
}

void CdrParallel::run(int param, KUtils::ProgressCallback* progress)
{
    if (jobCount_ == 0)
        initThreads();
    for (int i = 0; i < jobCount_; ++i)
        job(i).param = param;
    runWithHolder([this](Job& job) { doParallelJob(job); }, progress);
}

void CdrParallel::runJobs(Holder holder, KUtils::ProgressCallback* progress)
{
    if (jobCount_ == 0)
        initThreads();
    holder_ = holder;
    progress_ = progress;
    progressCount = 0;
    abortFlag = false;
    turn_ = 0;
    runningJobs_ = jobCount_;

    if (!workers_)
        return runJob(callerJob_);

    workers_[0].startRun(); // It starts the others.
    std::for_each_n(workers_, jobCount_, [&](Worker& worker) {
        while (!worker.waitUntilDone(progress ? kProgressIntervalMs : INFINITE)) {
            progress->setCurrent(progressCount);
            progress->update();
        }
    });
}

void CdrParallel::runJob(Job& job) noexcept
{
    // By now the caller sleeps. Were it to wake them itself, the last job would find no idle processor and queue
    // behind another, which doubles the time of a short pass.
    if (workers_ && job.index == 0)
        std::for_each_n(workers_ + 1, jobCount_ - 1, [](Worker& worker) { worker.startRun(); });

    try {
        holder_.call(holder_.object, job);
    } catch (const std::exception& error) {
        logMessage("[ERROR] Job of %s failed: %s\n", name_, error.what());
        abort();
    } catch (...) {
        logMessage("[ERROR] Job of %s failed!\n", name_);
        abort();
    }

    const KUtils::ScopedCriticalSection held(barrierLock_);
    --runningJobs_;
    openBarrierIfComplete();
}

bool CdrParallel::barrier()
{
    KUtils::Event* gate;
    {
        const KUtils::ScopedCriticalSection held(barrierLock_);
        gate = &barrierGates_[currentGate_];
        ++waitingJobs_;
        openBarrierIfComplete();
    }
    gate->wait();
    return abortedAtBarrier_; // Stays as it is until this job has arrived again or finished.
}

void CdrParallel::openBarrierIfComplete()
{
    if (waitingJobs_ == 0 || waitingJobs_ < runningJobs_)
        return;
    abortedAtBarrier_ = isAborted(); // Asked once for all, or some jobs might go on while others stop.
    waitingJobs_ = 0;
    KUtils::Event& gate = barrierGates_[currentGate_];
    currentGate_ ^= 1;
    barrierGates_[currentGate_].reset();
    gate.set();
}

bool Job::waitTurn()
{
    while (owner && owner->turn_ != index) {
        if (owner->isAborted())
            return true;
        owner->workers_[index].turnCame.wait(kTurnPollMs);
    }
    return false;
}

void Job::passTurn()
{
    if (!owner || !owner->workers_)
        return;
    const int next = (index + 1) % owner->jobCount_;
    owner->turn_ = next;
    owner->workers_[next].turnCame.set();
}

bool setGlobalThreadManager(KUtils::ThreadManager* manager)
{
    ++globalThreadManagerSets;
    if (!globalThreadManager) {
        globalThreadManager = manager;
        return false;
    }
    if (manager && manager != globalThreadManager)
        logMessage("[ERROR] A different thread manager was set from the one already in use by this DLL!\n");
    return manager == globalThreadManager;
}

void releaseGlobalThreadManager()
{
    if (globalThreadManagerSets == 0)
        return logMessage("[ERROR] More releases than sets of the global thread manager!\n");
    if (--globalThreadManagerSets > 0)
        return;

    globalThreadManager = nullptr;
    CdrParallel::Registry& registry = CdrParallel::Registry::ofThisModule();
    const KUtils::ScopedCriticalSection held(registry.lock);
    for (CdrParallel* pass = registry.first; pass; pass = pass->nextLive_) {
        pass->dropJobs();
        pass->threadManager_ = nullptr;
    }
}

KUtils::ThreadManager* getGlobalThreadManager()
{
    return globalThreadManager;
}

} // namespace CDRUtils
