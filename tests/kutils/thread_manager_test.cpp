/*
 * Drives the thread pool through its whole life: parallel runs, single threads, termination, and
 * failures of memory or of the system. Shares and Task wrap a lambda as a procedure, so a test can
 * look at indices, thread identities and the shared abort and progress counters from inside the
 * threads. What the lambdas count is atomic, or has one slot for each share, because they run at
 * the same time. The last tests replace the environment and the NUMA calls to check how threads
 * are counted and placed.
 */
#include "kutils/thread_manager.h"

#include "kutils/event.h"
#include "kutils/exception.h"
#include "kutils/processors.h"
#include "kutils/tag_data_provider.h"
#include "kutils/timer.h"
#include "tests/support/environment.h"
#include "tests/support/heap.h"
#include "tests/support/recording_progress.h"

#include <gmock/gmock.h>

#include <climits>
#include <functional>
#include <latch>
#include <set>
#include <thread>

namespace {

using namespace KUtils;
using namespace TestSupport;
using testing::ElementsAre;

struct Shares : ParallelProcedure {
    using Body = std::function<void(std::atomic<int>& abort, std::atomic<int>& progress, int index, int count)>;

    explicit Shares(Body shareBody) : body(std::move(shareBody)) {}
    void run(std::atomic<int>& abort, std::atomic<int>& progress, int index, int count) override
    {
        body(abort, progress, index, count);
    }

    Body body;
};

struct Task : ThreadProcedure {
    explicit Task(std::function<void(std::int64_t)> taskBody) : body(std::move(taskBody)) {}
    void run(std::int64_t parameter) override { body(parameter); }

    std::function<void(std::int64_t)> body;
};

// The caller owns the pool. The pointer is null when memory ran out while the pool was made, which
// the test of failing allocations relies on.
std::unique_ptr<ThreadManager> makePool()
{
    return std::unique_ptr<ThreadManager>(createWinThreadManager());
}

// The product, 1e-40, lies below the smallest normal float of about 1.2e-38 but can still be held
// as a denormal, so it is zero only on a thread that flushes them. The volatile operand keeps the
// multiplication from being folded at compile time, where the thread's mode would not count.
bool flushesDenormals()
{
    volatile float small = 1e-30f;
    return small * 1e-10f == 0.0f;
}

TEST(ThreadManager, RunsAllSharesAtOnceOnThreadsThatItKeeps)
{
    const LeakCheck leaks;
    const auto pool = makePool();
    std::set<DWORD> threadsSeen;
    for (int round = 0; round < 20; ++round) {
        std::latch everyone(12);
        std::vector<DWORD> threads(12);
        Shares shares([&](auto&, auto&, int index, int count) {
            // No share passes before all 12 have arrived, so a pool that ran them one after
            // another, or on fewer threads, would hang here.
            everyone.arrive_and_wait();
            threads.at(index) = GetCurrentThreadId();
            EXPECT_EQ(count, 12);
            EXPECT_EQ(pool->getCurrentThreadIndex(), index);
            EXPECT_TRUE(flushesDenormals());
        });
        EXPECT_EQ(pool->runParallel(12, &shares, nullptr, false), 0);
        threadsSeen.insert(threads.begin(), threads.end());
    }
    // Twenty rounds of 12 shares leave just 12 thread identities, so each round reused the threads
    // of the first.
    EXPECT_EQ(threadsSeen.size(), 12u);
    EXPECT_EQ(pool->getCurrentThreadIndex(), -1);
    // The floating-point mode belongs to the pool's threads; the caller's must come back as it
    // was.
    EXPECT_FALSE(flushesDenormals());
}

TEST(ThreadManager, AcceptsRunsFromItsOwnThreadsAndStartsAfreshAfterTermination)
{
    const auto pool = makePool();
    // Since C++20 a default-constructed atomic starts at zero, which the counters in these tests
    // depend on.
    std::atomic<int> innerShares;
    Shares inner([&](auto&&...) { ++innerShares; });
    Shares outer([&](auto&&...) {
        // The outer shares run at the same time, so each wraps the body in a procedure of its own
        // instead of running one object from several threads.
        Shares own = Shares(inner.body);
        for (int i = 0; i < 25; ++i)
            pool->runParallel(3, &own, nullptr, false);
    });
    pool->runParallel(4, &outer, nullptr, false);
    pool->terminateThreads(false);
    // A count of 0 asks for one share per thread of getNumThreads(). It also has to start new
    // threads, as the old ones have just been terminated.
    pool->runParallel(0, &inner, nullptr, false);
    EXPECT_EQ(innerShares, 4 * 25 * 3 + getNumThreads());
}

TEST(ThreadManager, PassesProgressOutAndAnAbortIn)
{
    constexpr int kReason = 3; // Any value but 1, which a pool that only knew yes or no would give.
    // Three shares each set their progress to 5 and add 2 to the common counter: 3 * 5 + 3 * 2 =
    // 21. The abort therefore comes only when both kinds of progress from every share have been
    // summed; with any other total the shares would wait for ever.
    struct AbortAt21 : RecordingProgress {
        int isAborted() override { return current == 21 ? kReason : 0; }
    } progress;
    progress.pumpsMessages = true;

    std::atomic<int> reasonsSeen = 0;
    Shares shares([&](std::atomic<int>& abort, std::atomic<int>& done, int, int) {
        done = 5;
        shares.progressCounter += 2;
        while (!abort)
            Sleep(1);
        reasonsSeen += abort == kReason;
    });
    EXPECT_EQ(makePool()->runParallel(3, &shares, &progress, true), kReason);
    EXPECT_EQ(reasonsSeen, 3);
    EXPECT_EQ(progress.printed(), "Setting up 3 thread(s)\nThreads completed\n");
    EXPECT_EQ(progress.parallelEnds, 1);
    EXPECT_GT(progress.updates, 0);
}

TEST(ThreadManager, KeepsTheProgressOfEachShareOffTheCallersStack)
{
    // A count for every thread on the calling thread's stack would overflow a small stack when the threads are many,
    // as the environment may ask them to be.
    constexpr int kThreads = 16;
    constexpr std::uintptr_t kRunFrames = 64 * 1024; // Far more than the frames of a run below its caller's.
    const auto callerFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    std::vector<std::uintptr_t> slots(kThreads);
    Shares shares([&](auto&, std::atomic<int>& done, int index, int) {
        slots.at(index) = reinterpret_cast<std::uintptr_t>(&done);
        done = 1;
    });
    RecordingProgress progress;
    EXPECT_EQ(makePool()->runParallel(kThreads, &shares, &progress, true), 0);
    // Stacks grow downwards, so a slot in a frame below this one has a smaller address. The first
    // comparison also keeps the unsigned subtraction from wrapping round.
    for (const std::uintptr_t slot : slots)
        EXPECT_FALSE(slot < callerFrame && callerFrame - slot < kRunFrames) << "on the stack, below the caller";
}

TEST(ThreadManager, RunsAllSharesOrNoneWhenMemoryRunsOut)
{
    const int failures = forEachFailingAllocation([](const FailAllocation&) {
        const auto pool = makePool();
        if (!pool)
            return;
        std::atomic<int> ran;
        Shares shares([&](auto&&...) { ++ran; });
        try {
            pool->runParallel(3, &shares, nullptr, false);
        } catch (const ExceptionMsg&) {
            // A run that throws must not have started part of its shares. The pool stays usable,
            // so the same run then succeeds, and 3 shares in total have run.
            EXPECT_EQ(ran, 0);
            pool->runParallel(3, &shares, nullptr, false);
        }
        EXPECT_EQ(ran, 3);
    });
    // Makes sure that the loop really did fail allocations, instead of passing because there were
    // none.
    EXPECT_GE(failures, 5);
}

TEST(ThreadManager, RunsNoShareWhenTheSystemRefusesAThread)
{
    const LeakCheck leaks;
    const auto pool = makePool();
    std::atomic<int> ran;
    Shares shares([&](auto&&...) { ++ran; });
    // Creates the first thread while the stack size is still normal. The run of two then needs
    // just one more, and that is the one refused.
    pool->runParallel(1, &shares, nullptr, false);

    pool->setStackSize(INT_MIN); // Reaches the system as nearly the whole address space.
    EXPECT_THROW(pool->runParallel(2, &shares, nullptr, false), ExceptionMsg);
    EXPECT_EQ(ran, 1);
    pool->runParallel(1, &shares, nullptr, false); // On the first thread, which the failed run has given back.
    EXPECT_EQ(ran, 2);
}

TEST(ThreadManager, FinishesHandedOverWorkBeforeItEnds)
{
    std::atomic<std::int64_t> sum;
    auto pool = makePool();
    Task task(
        [&, manager = pool.get()](std::int64_t parameter) { sum += parameter * manager->getCurrentThreadIndex(); });
    pool->setStackSize(1 << 20);
    pool->startThreadIndexed(&task, 100, 7);
    pool->startThread(&task, 5);
    pool->terminateThreads(false);
    // 100 * 7 from the indexed thread, and 5 * 0 from the other, since a thread started without an
    // index reports 0.
    EXPECT_EQ(sum, 700);
}

/// Gone while its thread still runs, as a procedure may be once it has signalled its end.
struct VanishingTask : ThreadProcedure {
    explicit VanishingTask(Event& release) : release(release) {}
    void run(std::int64_t) override
    {
        // The reference is copied to the stack first, because no member may be touched after the
        // delete. The object must come from new for the same reason.
        Event& awaited = release;
        delete this;
        awaited.wait();
    }
    const char* getName() const override { return "vanishing"; }

    Event& release;
};

TEST(ThreadManager, AThreadThatWillNotEndMayOutliveThePoolAndItsProcedure)
{
    const LeakCheck leaks;
    Event release;
    const HiResTimer timer;
    // The temporary pool is destroyed at the end of this statement, so the timer measures how long
    // its destructor waits before it gives the thread up.
    makePool()->startThread(new VanishingTask(release), 0); // The pool names the stuck thread in its report.
    EXPECT_GE(timer.elapsed(TimeUnit::Milliseconds), 1900);

    release.set();
    // The thread still uses the event on this stack, so the test may not return before the thread
    // has gone.
    while (leaks.liveBlocks() > 0) // The thread frees its record as it leaves.
        Sleep(1);
}

TEST(ThreadManager, BooksItsThreadsMemoryUnderTheTagOfTheCaller)
{
    const LeakCheck leaks;
    constexpr auto kSmoke = MemoryTag{42};
    auto pool = makePool();
    EXPECT_EQ(Host::Heap::trackedPools(), 1);

    // The tag is read for each run, not once for each thread: the same single thread allocates
    // 1000 bytes in both runs, but just the first run is booked under this tag.
    Host::Heap::setTag(kSmoke);
    Shares shares([](auto&&...) { vfree(vmalloc(1000)); });
    pool->runParallel(1, &shares, nullptr, false);
    Host::Heap::setTag(MemoryTag::None);
    pool->runParallel(1, &shares, nullptr, false);

    // The totals are compared only after the pool has gone, and they still contain the block that
    // was freed long before.
    pool.reset();
    EXPECT_EQ(Host::Heap::reportedBytes(kSmoke), 1000);
    EXPECT_EQ(Host::Heap::trackedPools(), 0);
}

TEST(ThreadManager, BooksTheMainThreadWhileItIsAttached)
{
    const LeakCheck leaks;
    const auto pool = makePool();
    MemoryTrackerTagDataProvider& tracked = *pool->getMemoryTracked();
    Host::Heap::setTag(MemoryTag{7});
    ASSERT_TRUE(tracked.attachMainThread());
    EXPECT_FALSE(tracked.attachMainThread());
    // Another thread cannot detach the main one, so the booking below still takes place.
    std::thread([&] { EXPECT_FALSE(tracked.detachMainThread()); }).join();
    vfree(vmalloc(10));

    TagTable tags;
    tracked.collectTagData(tags);
    EXPECT_TRUE(tags.find(MemoryTag{7}));
    EXPECT_TRUE(tracked.detachMainThread());
    EXPECT_EQ(vallocGetMemoryDataForCurrentThread(), nullptr);
}

TEST(Processors, TheEnvironmentMayFixTheThreadCount)
{
    const ScopedVariable unset("KRAEL_NUM_THREADS", "");
    const int processors = computeNumThreads();
    EXPECT_GE(processors, 1);
    // A leading number is enough, as in "5 cores". Negative numbers and plain words fall back to
    // the processor count.
    for (const auto& [text, expected] :
         {std::pair{"93", 93}, {"5 cores", 5}, {"-3", processors}, {"all", processors}}) {
        const ScopedVariable variable("KRAEL_NUM_THREADS", text);
        EXPECT_EQ(computeNumThreads(), expected) << text;
    }
}

TEST(Processors, SharesFillNodeAfterNodeAndWrapAround)
{
    using Record = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;
    // Static because the fake calls below are plain function pointers, and a lambda that captures
    // cannot become one. Hence it must also be cleared on each run of the test.
    static std::vector<int> groups;
    groups.clear();

    NumaApi api;
    // Follows the system's two-step protocol: the call without a buffer reports the size needed
    // and fails, the second fills the records.
    api.getProcessorInformation = [](LOGICAL_PROCESSOR_RELATIONSHIP, Record* records, DWORD* bytes) -> BOOL {
        *bytes = 3 * sizeof(Record);
        for (WORD node = 0; records && node < 3; ++node) {
            // Two processors in node 0, none in node 1 and three in node 2. Each node has its own
            // number as its group, so the groups recorded below name the nodes: two shares, then
            // three, then round again, never on the empty node.
            constexpr KAFFINITY kMasks[] = {0b0101, 0, 0b1110};
            records[node].Size = sizeof(Record);
            records[node].NumaNode.GroupMask = {kMasks[node], node, {}};
        }
        return records != nullptr;
    };
    api.setThreadGroupAffinity = [](HANDLE, const GROUP_AFFINITY* affinity, GROUP_AFFINITY*) -> BOOL {
        groups.push_back(affinity->Group);
        return TRUE;
    };

    const NumaNodeTable nodes(api);
    for (int share = 0; share < 8; ++share)
        nodes.place(nullptr, share);
    EXPECT_THAT(groups, ElementsAre(0, 0, 2, 2, 2, 0, 0, 2));
}

} // namespace
