#include "cdrutils/parallel.h"

#include "cdrutils/allocation.h"
#include "cdrutils/log.h"
#include "kutils/critical_section.h"
#include "kutils/immortal.h"
#include "kutils/memory_shortage.h"
#include "kutils/progress_callback.h"
#include "kutils/text.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace CDRUtils {
namespace {

constexpr DWORD kProgressIntervalMs = 10;
constexpr DWORD kTurnPollMs = 1;
constexpr DWORD kExitPatienceMs = 100;

/// barrierCount holds the jobs inside the barrier below this bit, and the jobs that have finished from it on.
constexpr int kBarrierLeftShift = 16;
constexpr std::int32_t kBarrierInsideMask = (1 << kBarrierLeftShift) - 1;

// Changed only while the library is set up or released, on one thread.
KUtils::ThreadManager* globalThreadManager = nullptr;
int globalThreadManagerSets = 0;

/// The live passes that this module made. On the C heap, not the renderer's: passes outlive renders, and the list
/// is the module's own bookkeeping, which the renderer's accounts should not show.
class PassList {
public:
    static PassList* create() { return static_cast<PassList*>(std::calloc(1, sizeof(PassList))); }
    static void destroy(PassList*& list)
    {
        std::free(list->passes_);
        std::free(std::exchange(list, nullptr));
    }

    CdrParallel** begin() { return passes_; }
    CdrParallel** end() { return passes_ + count_; }
    bool empty() const { return count_ == 0; }

    [[nodiscard]] bool append(CdrParallel* pass)
    {
        if (count_ == capacity_) {
            const int capacity = std::max(8, capacity_ * 2);
            auto* grown = static_cast<CdrParallel**>(std::realloc(passes_, sizeof(CdrParallel*) * capacity));
            if (!grown)
                return false;
            passes_ = grown;
            capacity_ = capacity;
        }
        passes_[count_++] = pass;
        return true;
    }

    /// Keeps the order of the others. False when `pass` is not listed.
    bool remove(CdrParallel* pass)
    {
        CdrParallel** const found = std::find(begin(), end(), pass);
        if (found == end())
            return false;
        std::copy(found + 1, end(), found);
        --count_;
        return true;
    }

private:
    CdrParallel** passes_;
    int count_;
    int capacity_;
};

/// For the last release of the thread manager. Null while there are no passes.
PassList* registry = nullptr;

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

bool isSignalled(KUtils::Event& event)
{
    return event.wait(0);
}

} // namespace

KUtils::CriticalSection& getParallelRegistryLock()
{
    static KUtils::Immortal<KUtils::CriticalSection> lock(KUtils::CriticalSection::kNoSpin);
    return lock.value;
}

Job::Job() = default;

Job::~Job()
{
    deleteAndNull(next); // The last job stops first.
    stopThread();
}

void Job::stopThreads()
{
    if (next)
        next->stopThreads();
    stopThread();
}

void Job::stopThread()
{
    if (!owner || !owner->threadManager)
        return;
    quitEvent.set();
    if (!exitedEvent.wait(kExitPatienceMs)) {
        logMessage("[ERROR] Job of %s did not exit properly!\n", owner->name ? owner->name : "");
        exitedEvent.wait(); // Its thread still reads the job: it may not be freed before the thread has let go.
    }
    owner = nullptr; // Its thread has gone, and no one need wait for it again.
}

bool Job::hasEvents() const
{
    return startEvent.isValid() && doneEvent.isValid() && quitEvent.isValid() && exitedEvent.isValid();
}

const char* Job::getName() const
{
    return owner ? owner->getName() : "MTJobWithoutOwner";
}

void Job::run(std::int64_t jobIndex)
{
    if (owner) {
        HANDLE self = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                            DUPLICATE_SAME_ACCESS) &&
            jobIndex < owner->threadHandles.count())
            owner->threadHandles[int(jobIndex)] = self;
        else if (self)
            CloseHandle(self);
        if (++owner->startedCount == owner->jobCount)
            owner->allStarted.set();
    }

    const HANDLE wakeUps[] = {startEvent.handle(), quitEvent.handle()};
    for (;;) {
        WaitForMultipleObjects(2, wakeUps, FALSE, INFINITE);
        if (!isSignalled(startEvent)) {
            exitedEvent.set();
            return;
        }
        startEvent.reset();
        owner->runBody(*this);
        doneEvent.set();
    }
}

bool Job::waitTurn()
{
    if (!owner)
        return false;
    for (;;) {
        if (owner->turn == index)
            return false;
        if (isSignalled(quitEvent) || owner->isAborted())
            return true;
        if (index < owner->turnEvents.count())
            owner->turnEvents[index].wait(kTurnPollMs);
        else
            Sleep(kTurnPollMs);
    }
}

void Job::passTurn()
{
    if (!owner)
        return;
    const int passedTo = ++owner->turn;
    const int wakes = passedTo == owner->jobCount ? 0 : passedTo;
    if (wakes == 0)
        owner->turn = 0;
    if (wakes < owner->turnEvents.count())
        owner->turnEvents[wakes].set();
}

CdrParallel::CdrParallel(KUtils::ThreadManager* threadManager) : threadManager(threadManager)
{
    const KUtils::ScopedCriticalSection held(getParallelRegistryLock());
    if (!registry)
        registry = PassList::create();
    // A pass that is not listed keeps its threads when the manager goes, so it must run without them.
    if (!registry || !registry->append(this)) {
        this->threadManager = nullptr;
        if (registry && registry->empty())
            PassList::destroy(registry);
    }
}

bool CdrParallel::isListed() const
{
    const KUtils::ScopedCriticalSection held(getParallelRegistryLock());
    return registry && std::find(registry->begin(), registry->end(), this) != registry->end();
}

CdrParallel::~CdrParallel()
{
    closeThreadHandles();
    deleteJobs();
    {
        const KUtils::ScopedCriticalSection held(getParallelRegistryLock());
        if (registry && !registry->remove(this))
            logMessage("[ERROR] Job not found when deleting!\n");
        if (registry && registry->empty())
            PassList::destroy(registry);
    }
    deleteHolder();
}

bool CdrParallel::isAborted() const
{
    return abortFlag.load(std::memory_order_relaxed) != 0 || (progress && progress->isAborted());
}

Job* CdrParallel::createJob()
{
    Job* job = new (std::nothrow) Job;
    if (job && !job->hasEvents())
        deleteAndNull(job);
    return job;
}

Job& CdrParallel::job(int index)
{
    Job* job = firstJob;
    while (index-- > 0)
        job = job->next;
    return *job;
}

void CdrParallel::deleteHolder()
{
    if (holder)
        delete std::exchange(holder, nullptr);
}

void CdrParallel::deleteJobs()
{
    if (firstJob) {
        // Before any job is destroyed: a pool thread that comes late still calls its job through the job's table.
        firstJob->stopThreads();
        delete std::exchange(firstJob, nullptr);
    }
    jobCount = 0;
}

void CdrParallel::closeThreadHandles()
{
    for (void* handle : threadHandles)
        if (handle)
            CloseHandle(handle);
    std::fill(threadHandles.begin(), threadHandles.end(), nullptr);
}

void CdrParallel::initThreads(int threads)
{
    // Only this module's release can stop the jobs on its manager, and it knows only the passes that it made: a pass
    // of the other module's must bring its own manager, or run on the caller's thread.
    if (!threadManager && globalThreadManager && isListed()) {
        deleteJobs(); // They have no threads, and their destructor would wait for them.
        threadManager = globalThreadManager;
    }
    if (!threadManager) {
        warnOfMissingThreadManager(name ? name : getName(), threads != kDefaultThreadCount);
        threads = 1;
    } else {
        threads = std::max(threads == kDefaultThreadCount ? getDefaultThreadCount() : threads, 1);
    }
    if (firstJob && jobCount == threads)
        return;

    deleteJobs();
    name = getName();
    if (threadManager && startJobs(threads))
        return;

    // Without a manager, or without the threads: one job on the caller's thread.
    deleteJobs();
    threadManager = nullptr;
    closeThreadHandles();
    (void)threadHandles.setExactSize(0);
    startedCount = 0;
    allStarted.reset();
    // The turn events are sized here, where a shortage still leaves a way: each run sizes them again.
    firstJob = turnEvents.setExactSize(1) ? createJob() : nullptr;
    if (firstJob)
        firstJob->owner = this;
    // One even without the job, which only makes every run abort: passes divide by the count and size by it.
    jobCount = 1;
}

bool CdrParallel::startJobs(int threads)
{
    const KUtils::DispensableMemory callerCanDoTheWork;
    threadManager->setThreadPriority(KUtils::ThreadPriority::BelowNormal);
    jobCount = threads;
    closeThreadHandles();
    if (!allStarted.isValid() || !barrierEnter.isValid() || !barrierLeave.isValid() ||
        !threadHandles.setExactSize(threads, nullptr) || !turnEvents.setExactSize(threads)) {
        jobCount = 0;
        return false;
    }

    Job** link = &firstJob;
    for (int i = 0; i < threads; ++i) {
        Job* job = createJob();
        if (!job)
            return false; // The jobs that have started leave when they are deleted.
        job->owner = this;
        job->index = i;
        *link = job;
        link = &job->next;
        try {
            threadManager->startThreadIndexed(job, i, i);
        } catch (const std::exception& error) {
            job->owner = nullptr; // It has no thread to stop.
            logMessage("[WARNING] %s will run in single threaded mode: %s\n", name, error.what());
            return false;
        }
    }
    allStarted.wait();
    startedCount = 0;
    allStarted.reset();
    return true;
}

void CdrParallel::splitWork(std::int64_t total)
{
    // Only when nobody has tried: after a failed initThreads() the caller has sized its tables by jobCount = 0.
    if (jobCount == 0 && !name)
        initThreads();
    if (jobCount == 0)
        return;

    // total * i / jobCount, without the overflow.
    const auto boundary = [&](std::int64_t i) { return total / jobCount * i + total % jobCount * i / jobCount; };
    std::int64_t i = 0;
    for (Job* job = firstJob; job; job = job->next) {
        job->rangeStart = boundary(i);
        job->rangeEnd = boundary(++i);
        job->rangeCount = job->rangeEnd - job->rangeStart;
    }
}

void CdrParallel::run(int param, KUtils::ProgressCallback* progress)
{
    deleteHolder();
    startRun(true, param, progress);
}

void CdrParallel::runWithHolder(KUtils::ProgressCallback* progress)
{
    startRun(false, 0, progress);
}

void CdrParallel::startRun(bool setParam, int param, KUtils::ProgressCallback* progress)
{
    if (jobCount == 0 && !name)
        initThreads();
    this->progress = progress;
    abortFlag = 0;
    turn = 0;
    if (!firstJob || !turnEvents.setExactSize(jobCount)) {
        logMessage("[ERROR] %s is out of memory\n", name ? name : getName());
        return abort();
    }
    progressCount = 0;
    barrierCount = 0;
    // A run that was aborted inside the barrier left its events as they were.
    barrierEnter.reset();
    barrierLeave.reset();

    for (Job* job = firstJob; job; job = job->next) {
        if (setParam)
            job->param = param;
        if (threadManager) {
            job->doneEvent.reset();
            job->startEvent.set();
        } else {
            runBody(*job);
        }
    }
    if (threadManager)
        waitForJobs();
}

void CdrParallel::waitForJobs()
{
    for (Job* job = firstJob; job; job = job->next) {
        while (!job->doneEvent.wait(progress ? kProgressIntervalMs : INFINITE)) {
            progress->setCurrent(progressCount);
            progress->update();
        }
    }
}

void CdrParallel::runBody(Job& job) noexcept
{
    try {
        if (holder)
            holder->call(&job);
        else
            doParallelJob(job);
    } catch (const std::exception& error) {
        logMessage("[ERROR] Job of %s failed: %s\n", name, error.what());
        abort();
    } catch (...) {
        logMessage("[ERROR] Job of %s failed!\n", name);
        abort();
    }
    leaveBarrierForGood();
}

bool CdrParallel::barrier()
{
    // The last to arrive decides for all whether the pass goes on: each asking on its own, some could stop while
    // others wait for them at the next barrier.
    const std::int32_t count = ++barrierCount;
    if ((count & kBarrierInsideMask) + (count >> kBarrierLeftShift) == jobCount)
        openBarrier();
    barrierEnter.wait();
    if (isSignalled(barrierLeave))
        return true; // Opened for an abort.

    const std::int32_t left = --barrierCount;
    if ((left & kBarrierInsideMask) == 0) {
        barrierEnter.reset();
        barrierLeave.set();
    }
    barrierLeave.wait();
    return false;
}

void CdrParallel::leaveBarrierForGood()
{
    // Jobs that wait at a barrier need not wait for this one any more.
    const std::int32_t count = barrierCount += 1 << kBarrierLeftShift;
    const std::int32_t inside = count & kBarrierInsideMask;
    if (inside > 0 && inside + (count >> kBarrierLeftShift) == jobCount)
        openBarrier();
}

void CdrParallel::openBarrier()
{
    if (isAborted()) {
        barrierLeave.set(); // Stays set: every job that wakes reads it as the abort.
    } else {
        barrierLeave.reset();
    }
    barrierEnter.set();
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
    // Not counted below 0, or the next set and release would never drop the jobs.
    if (globalThreadManagerSets == 0)
        return logMessage("[ERROR] More releases than sets of the global thread manager!\n");
    if (--globalThreadManagerSets != 0)
        return;

    globalThreadManager = nullptr;
    const KUtils::ScopedCriticalSection held(getParallelRegistryLock());
    if (!registry)
        return;
    for (CdrParallel* pass : *registry) {
        pass->deleteJobs();
        pass->threadManager = nullptr;
        pass->name = nullptr; // So that its next splitWork() or run() prepares a job again.
    }
}

KUtils::ThreadManager* getGlobalThreadManager()
{
    return globalThreadManager;
}

} // namespace CDRUtils
