/*
 * Checks how a pass shares work among its jobs and how those jobs wait, abort and end. A pass gets
 * its jobs from initThreads(), its shares from splitWork() and is started by run(); inside it,
 * barrier() and waitTurn() return true once the run is aborted. The fixture's tests use a pool
 * that serves as the global manager, while the others bring their own pool, or none, to stage
 * failed allocations, slow starts and a held-back thread. Jobs hand results back through variables
 * captured by reference, which works because run() returns after its jobs are done.
 */
#include "cdrutils/parallel.h"

#include "tests/support/heap.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_progress.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace CDRUtils;
using namespace TestSupport;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

class Parallel : public testing::Test {
protected:
    // Declared before the pool and so destroyed after it: the pool's own memory must be gone when
    // the leak check ends.
    LeakCheck leaks;
    ScopedThreadPool pool;
};

/// The thread that each job of one run is on.
std::vector<DWORD> threadsOf(CdrParallel& pass)
{
    // Each job writes just the slot of its own index, so the vector needs no lock. Its size is
    // jobCount, which must therefore be settled before the call.
    std::vector<DWORD> threads(pass.jobCount);
    pass.runWithHolder([&](Job& job) { threads[job.index] = GetCurrentThreadId(); });
    return threads;
}

TEST_F(Parallel, DealsOutTheItemsInOrder)
{
    // Share i of n items among 4 jobs runs from i * n / 4 to (i + 1) * n / 4, rounded down. Ten
    // items give the bounds 0, 2, 5, 7, 10; three give 0, 0, 1, 2, 3, so job 0 has an empty share.
    std::vector<std::pair<std::int64_t, std::int64_t>> shares(4);
    LambdaPass pass("Shares", [&](Job& job) { shares[job.index] = {job.rangeStart + job.param, job.rangeEnd}; });
    pass.initThreads(4);
    pass.splitWork(10);
    pass.run();
    EXPECT_THAT(shares, ElementsAre(Pair(0, 2), Pair(2, 5), Pair(5, 7), Pair(7, 10)));
    pass.splitWork(3);
    // The argument reaches the jobs as job.param. The lambda adds it to the start alone, which is
    // why the ends stay small.
    pass.run(100);
    EXPECT_THAT(shares, ElementsAre(Pair(100, 0), Pair(100, 1), Pair(101, 2), Pair(102, 3)));
}

TEST_F(Parallel, KeepsItsThreadsUntilTheCountChanges)
{
    CdrParallel pass;
    pass.initThreads(3);
    // The ids are compared by index, so a job must come back on the very thread it had, not just
    // on one of the same set.
    const std::vector<DWORD> threads = threadsOf(pass);
    pass.initThreads(3);
    EXPECT_EQ(threadsOf(pass), threads);
    // A count of 0 still has to leave one job to run the pass.
    pass.initThreads(0);
    EXPECT_EQ(threadsOf(pass).size(), 1u);
}

TEST_F(Parallel, PassesCanNest)
{
    // One counter for each pair of row and column. Exactly one inner job should reach each, so
    // plain ints do; a lost item would show as 0.
    std::vector<int> visits(5 * 100);
    EXPECT_TRUE(parallelFor("Outer", 5, nullptr, [&](Job& outer) {
        for (const std::int64_t row : outer.items())
            parallelFor("Inner", 100, nullptr, [&](Job& inner) {
                for (const std::int64_t column : inner.items())
                    ++visits[row * 100 + column];
            });
    }));
    EXPECT_THAT(visits, Each(1));
}

TEST_F(Parallel, AfterABarrierEveryJobSeesAllWrites)
{
    std::vector<int> written(4);
    LambdaPass pass("Rounds", [&](Job& job) {
        for (int round = 1; round <= 500; ++round) {
            // The first barrier makes every job's write visible before anyone reads. The second
            // holds the writes of the next round back until everyone has read; without it a fast
            // job could store round + 1 under a slower job's check.
            written[job.index] = round;
            ASSERT_FALSE(job.owner->barrier());
            ASSERT_THAT(written, Each(round));
            ASSERT_FALSE(job.owner->barrier());
        }
    });
    pass.initThreads(4);
    pass.run();
}

TEST_F(Parallel, TurnsGoRoundInIndexOrder)
{
    std::string order;
    LambdaPass pass("Turns", [&](Job& job) {
        // A true result from waitTurn() means an abort, and the job then leaves without touching
        // the string.
        for (int round = 0; round < 3 && !job.waitTurn(); ++round) {
            // The string has no lock of its own: holding the turn is what keeps the other jobs out
            // until passTurn().
            order += static_cast<char>('0' + job.index);
            job.passTurn();
        }
    });
    pass.initThreads(4);
    pass.run();
    EXPECT_EQ(order, "012301230123");
}

TEST_F(Parallel, AnAbortAtAnyMomentStopsAllJobsAtTheSameBarrier)
{
    std::vector<int> rounds(4);
    LambdaPass pass("Aborted", [&](Job& job) {
        // The pass is reused, so each job starts its count again at 0. With the abort at poll 3,
        // for example, two barriers let the jobs through, the third returns true to all four, and
        // each count is 2.
        for (rounds[job.index] = 0; !job.owner->barrier();)
            ++rounds[job.index];
    });
    pass.initThreads(4);
    for (int poll = 1; poll <= 20; ++poll) {
        RecordingProgress progress;
        progress.abortAtPoll = poll;
        pass.run(0, &progress);
        EXPECT_THAT(rounds, Each(poll - 1));
    }
}

TEST_F(Parallel, NobodyWaitsForAJobThatHasLeftOrThrown)
{
    const LogCapture log;
    // Starts at 0, since C++20 value-initialises a default-constructed atomic.
    std::atomic<int> passed;
    LambdaPass leaving("Leaving", [&](Job& job) {
        // Job n passes n barriers and leaves. Three jobs pass the first barrier, two the second
        // and one the third, so each barrier has to count just the jobs still there.
        for (int round = 0; round < job.index; ++round)
            passed += !job.owner->barrier();
    });
    leaving.initThreads(4);
    leaving.run();
    EXPECT_EQ(passed, 1 + 2 + 3);

    LambdaPass throwing("Throwing", [](Job& job) {
        if (job.index == 0)
            throw std::bad_alloc();
        // The first turn belongs to job 0, which has thrown. Both waits have to end with the abort
        // result instead of waiting for it.
        EXPECT_TRUE(job.waitTurn());
        EXPECT_TRUE(job.owner->barrier());
    });
    throwing.initThreads(3);
    throwing.run();
    // The exception does not come out of run(); it shows as the abort flag, which stays readable
    // afterwards, and as a log line with the pass's name.
    EXPECT_TRUE(throwing.abortFlag);
    EXPECT_THAT(log.text(), HasSubstr("[ERROR] Job of Throwing failed"));
}

TEST_F(Parallel, ReportsProgressWhileItWaits)
{
    RecordingProgress progress;
    EXPECT_FALSE(parallelFor("Slow", 1, &progress, [&](Job& job) {
        job.owner->progressCount = 17;
        // The job stays busy until its count has been reported, so the report has to come from the
        // waiting side while the job is still running. The abort set afterwards is what makes
        // parallelFor() return false.
        while (progress.current != 17 || progress.updates == 0)
            Sleep(1);
        progress.setAbort(true);
    }));
}

TEST(ParallelSetUp, WithoutMemoryForThreadsTheWorkIsStillDone)
{
    forEachFailingAllocation([](const FailAllocation&) {
        // Made inside the lambda, so that setting up the pool is exposed to the failing
        // allocations too.
        const ScopedThreadPool pool;
        std::atomic<std::int64_t> items;
        // A job adds its share only if the barrier lets it through. The sum is 10 however many
        // jobs could be made, provided that the split counts just those that exist.
        LambdaPass pass("Starved", [&](Job& job) { items += job.owner->barrier() ? 0 : job.rangeCount; });
        pass.initThreads(2);
        pass.splitWork(10);
        pass.run();
        EXPECT_EQ(items, 10);
    });
}

TEST(ParallelSetUp, APassFollowsTheGlobalManagerAsItComesAndGoes)
{
    const LogCapture log;
    const std::vector<DWORD> caller = {GetCurrentThreadId()};
    CdrParallel pass;
    // Eight jobs are asked for, but with no manager the work stays on the calling thread.
    pass.initThreads(8);
    EXPECT_EQ(threadsOf(pass), caller);
    EXPECT_THAT(log.text(), HasSubstr("[WARNING] Using CdrParallel without a thread manager."));

    releaseGlobalThreadManager();
    EXPECT_THAT(log.text(), HasSubstr("[ERROR] More releases than sets of the global thread manager!\n"));
    {
        const ScopedThreadPool pool;
        // With a manager, even a single job runs on a pool thread and not on the caller's.
        pass.initThreads(1);
        EXPECT_NE(threadsOf(pass), caller);
        {
            // The second pool is turned down with an error. Neither its arrival nor its end may
            // unseat the first, as the check after the block shows.
            const ScopedThreadPool rival;
            EXPECT_THAT(log.text(), HasSubstr("[ERROR] A different thread manager was set"));
        }
        EXPECT_EQ(getGlobalThreadManager(), &pool.manager());
        EXPECT_EQ(pass.jobCount, 1);
    }
    // The end of the pool has taken the jobs of the living pass with it. splitWork() then has to
    // provide one for the caller's thread, or threadsOf() would return an empty vector.
    EXPECT_EQ(pass.jobCount, 0);
    pass.splitWork(5);
    EXPECT_EQ(threadsOf(pass), caller);
}

/// A pool that only starts threads, each in the way of the pool that derives from it.
class StartingPool : public KUtils::ThreadManager {
public:
    int startThread(KUtils::ThreadProcedure* procedure, std::int64_t parameter) override
    {
        return startThreadIndexed(procedure, parameter, 0);
    }
    void terminateThreads(bool) override {}
    int runParallel(int, KUtils::ParallelProcedure*, KUtils::ProgressCallback*, bool) override { return 0; }
    void setThreadPriority(KUtils::ThreadPriority) override {}
    void setStackSize(int) override {}
    int getCurrentThreadIndex() const override { return -1; }
};

/// Starts each procedure only after a while, as a pool does whose threads are slow to come.
class LatePool final : public StartingPool {
public:
    int startThreadIndexed(KUtils::ThreadProcedure* procedure, std::int64_t parameter, int) override
    {
        // Copies the procedure and the parameter, because this call returns success long before
        // the thread uses them.
        threads_.emplace_back([=] {
            Sleep(300);
            procedure->run(parameter);
        });
        return 0;
    }

private:
    // A jthread joins when destroyed, so the pool's end waits for its threads.
    std::vector<std::jthread> threads_;
};

TEST(ParallelSetUp, APoolThatIsSlowToStartItsThreadsIsWaitedForBeforeTheFirstRun)
{
    struct Late : CdrParallel {
        using CdrParallel::CdrParallel;
        const char* getName() const override { return "Late"; }
    };

    const LogCapture log;
    // Outlives both the pool and the pass, so whatever either of them keeps would count as a leak.
    const LeakCheck leaks;
    LatePool pool;
    {
        Late pass(&pool);
        pass.initThreads(2);
        // No id may be the caller's: a pass that gave up on the slow threads and did the work
        // itself would fail here.
        EXPECT_THAT(threadsOf(pass), Each(testing::Ne(GetCurrentThreadId())));
    } // Its jobs are freed only once their threads have let go of them.
    EXPECT_THAT(log.text(), testing::Not(HasSubstr("[ERROR]")));
}

/// Holds back the thread of every procedure until open(), as a pool does whose threads are all busy elsewhere.
class GatedPool final : public StartingPool {
public:
    /// Threads that were never let through stay behind, with their gate: the jobs that they would run may be gone.
    ~GatedPool() override
    {
        for (std::thread& thread : threads_)
            opened_ ? thread.join() : thread.detach();
    }

    void open()
    {
        opened_ = true;
        gate_->set();
    }
    bool entered() const { return entered_; }

    int startThreadIndexed(KUtils::ThreadProcedure* procedure, std::int64_t parameter, int) override
    {
        // Each thread holds its own share of the gate, so a detached one can go on waiting after
        // the pool is gone. It touches `this` only past the gate, which the destructor allows for
        // by joining once the gate was opened.
        threads_.emplace_back([=, this, gate = gate_] {
            gate->wait();
            // Set before the procedure runs, so a job that is freed after its run finds it true.
            entered_ = true;
            procedure->run(parameter);
        });
        return 0;
    }

private:
    // Manual reset lets a single set() release every waiting thread, and any that arrives later.
    std::shared_ptr<KUtils::Event> gate_ = std::make_shared<KUtils::Event>(KUtils::Event::Reset::Manual);
    bool opened_ = false;
    std::atomic<bool> entered_ = false;
    std::vector<std::thread> threads_;
};

TEST(ParallelSetUp, AJobWhoseThreadLeavesLateIsFreedOnlyOnceItHasLeft)
{
    // Static, because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static GatedPool* pool;
    static std::atomic<void*> lateJob;
    static std::atomic<bool> lateJobFreed;
    static std::atomic<bool> freedBeforeItsThreadCame;
    static std::atomic<bool> ranAsItself;

    /// Notes when the job with the late thread is freed, and whether that thread still found the job whole.
    struct WatchedJob final : Job {
        void run(std::int64_t index) override
        {
            // Reached only while the object is still a WatchedJob. Once its destructor had
            // finished and the base's had begun, the virtual call would go to Job::run() and leave
            // this false.
            ranAsItself = true;
            Job::run(index);
        }
        // Runs after the destructors, so it marks the moment at which the memory itself is given
        // up.
        static void operator delete(void* block) noexcept
        {
            if (block == lateJob) {
                freedBeforeItsThreadCame = !pool->entered();
                lateJobFreed = true;
            }
            Job::operator delete(block);
        }
    };
    /// Cannot get its second job, so it stops the first at once, before the pool has given that one its thread.
    struct Gated : CdrParallel {
        using CdrParallel::CdrParallel;
        const char* getName() const override { return "Gated"; }
        Job* createJob() override
        {
            // Only the second request fails. A later one succeeds again, which the last check of
            // this test needs.
            if (++made == 2)
                return nullptr;
            Job* job = new (std::nothrow) WatchedJob;
            if (made == 1)
                lateJob = job;
            return job;
        }
        int made = 0;
    };

    const LogCapture log;
    GatedPool gated;
    pool = &gated;
    Gated pass(&gated);
    // On a thread of its own, because initThreads() is expected to block until the first job's
    // thread has come and left, and that thread waits for the gate opened below.
    std::jthread initialising([&] { pass.initThreads(2); });

    const std::string message = "[ERROR] Job of Gated did not exit properly!\n";
    // The message shows that the pass has tried to stop the job and found its thread still
    // outstanding. The poll count bounds the wait.
    for (int polls = 0; polls < 10000 && log.text().find(message) == std::string::npos; ++polls)
        Sleep(1);
    EXPECT_THAT(log.text(), HasSubstr(message));
    ASSERT_FALSE(lateJobFreed) << "its thread will still read it";

    gated.open();
    initialising.join();
    EXPECT_TRUE(lateJobFreed);
    EXPECT_FALSE(freedBeforeItsThreadCame);
    EXPECT_TRUE(ranAsItself) << "its destruction had begun when its thread called it";
    // The pass goes on without the pool.
    EXPECT_EQ(threadsOf(pass), std::vector<DWORD>{GetCurrentThreadId()});
}

} // namespace
