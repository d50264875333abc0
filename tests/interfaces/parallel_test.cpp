// The parallel passes: the main plug-in and the bridge drive each other's (the decoders of a shared frame) with their
// own copies of the non-virtual functions, and delete each other's passes and jobs through the tables.

#include "cdrutils/parallel.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/parallel_table.h"
#include "tests/interfaces/tables.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Interfaces;
using namespace CDRUtils;

constexpr std::ptrdiff_t kDestructor = 0;
constexpr std::size_t kTable = kTablePointerBytes;

INTERFACE_FIELD(CdrParallel, kPass.fields, progressCount);
INTERFACE_FIELD(CdrParallel, kPass.fields, jobCount);
INTERFACE_FIELD(CdrParallel, kPass.fields, holder);
INTERFACE_FIELD(CdrParallel, kPass.fields, userData);
INTERFACE_FIELD(CdrParallel, kPass.fields, progress);
INTERFACE_FIELD(CdrParallel, kPass.fields, abortFlag);
INTERFACE_FIELD(CdrParallel, kPass.fields, barrierEnter);
INTERFACE_FIELD(CdrParallel, kPass.fields, barrierLeave);
INTERFACE_FIELD(CdrParallel, kPass.fields, barrierCount);
INTERFACE_FIELD(CdrParallel, kPass.fields, name);
INTERFACE_FIELD(CdrParallel, kPass.fields, firstJob);
INTERFACE_FIELD(CdrParallel, kPass.fields, turn);
INTERFACE_FIELD(CdrParallel, kPass.fields, turnEvents);
INTERFACE_FIELD(CdrParallel, kPass.fields, threadHandles);
INTERFACE_FIELD(CdrParallel, kPass.fields, threadManager);
INTERFACE_FIELD(CdrParallel, kPass.fields, startedCount);
INTERFACE_FIELD(CdrParallel, kPass.fields, allStarted);
static_assert(sizeof(CdrParallel) == kPass.size);

constexpr NaturalField kJobFields[] = {
    field<std::int64_t>("rangeStart"),
    field<std::int64_t>("rangeCount"),
    field<std::int64_t>("rangeEnd"),
    field<std::int32_t>("param"),
    field<std::int32_t>("index"),
    field<void*>("owner"),
    field<void*>("next"),
    field<void*>("startEvent"),
    field<void*>("doneEvent"),
    field<void*>("quitEvent"),
    field<void*>("exitedEvent"),
};
constexpr auto kJob = naturalLayout(kJobFields, kTable, 8);

INTERFACE_FIELD(Job, kJob.fields, rangeStart);
INTERFACE_FIELD(Job, kJob.fields, rangeCount);
INTERFACE_FIELD(Job, kJob.fields, rangeEnd);
INTERFACE_FIELD(Job, kJob.fields, param);
INTERFACE_FIELD(Job, kJob.fields, index);
INTERFACE_FIELD(Job, kJob.fields, owner);
INTERFACE_FIELD(Job, kJob.fields, next);
INTERFACE_FIELD(Job, kJob.fields, startEvent);
INTERFACE_FIELD(Job, kJob.fields, doneEvent);
INTERFACE_FIELD(Job, kJob.fields, quitEvent);
INTERFACE_FIELD(Job, kJob.fields, exitedEvent);
static_assert(sizeof(Job) == kJob.size);
static_assert(std::is_base_of_v<KUtils::ThreadProcedure, Job>, "the pool runs jobs as its own procedures");

// The holder's object follows its table; the member-function pointer after it is as wide as the compiler makes it.
struct Holder;
static_assert(offsetof(TMTJobProcHolder<Holder>, object) == kTable);
static_assert(offsetof(TMTJobProcHolder<Holder>, proc) == 2 * kTable);

TEST(ParallelInterface, KeepsTheSlotsOfThePassTheJobAndTheHolder)
{
    expectSlots({
        {"CdrParallel::doParallelJob", 1,
         hostSlotOf(withSignature<void(CDRUtils::Job&)>(&CdrParallel::doParallelJob), kDestructor)},
        {"CdrParallel::getName", 2, hostSlotOf(withSignature<const char*() const>(&CdrParallel::getName), kDestructor)},
        {"CdrParallel::isAborted", 3, hostSlotOf(withSignature<bool() const>(&CdrParallel::isAborted), kDestructor)},
        {"CdrParallel::createJob", 4,
         hostSlotOf(withSignature<CDRUtils::Job*()>(&CdrParallel::createJob), kDestructor)},
        {"CdrParallel::getDefaultThreadCount", 5,
         hostSlotOf(withSignature<int() const>(&CdrParallel::getDefaultThreadCount), kDestructor)},
        {"CdrParallel's length", 6, hostTableLength<CdrParallel>(kDestructor)},
        {"Job::run", 1, hostSlotOf(withSignature<void(int64_t)>(&Job::run), kDestructor)},
        {"Job::getName", 2, hostSlotOf(withSignature<const char*() const>(&Job::getName), kDestructor)},
        {"Job's length", 3, hostTableLength<Job>(kDestructor)},
        {"TMTJobProcHolderInterface::call", 1,
         hostSlotOf(withSignature<void(CDRUtils::Job*)>(&TMTJobProcHolderInterface::call), kDestructor)},
        {"the holder's length", 2, hostTableLength<TMTJobProcHolderInterface>(kDestructor)},
    });
}

/// The part of a run that another module's copy of run() does, on the fields alone: for each job of the chain, set
/// its parameter, reset its done event and set its start event; then wait for each done event.
void runAsAnotherModule(const CdrParallel& pass, std::int32_t param)
{
    const auto at = [](const void* object, const Field& field) {
        return static_cast<const std::byte*>(object) + field.offset;
    };
    std::vector<const void*> jobs;
    for (const void* job = readAt<void*>(&pass, fieldOf(kPass.fields, "firstJob").offset); job;
         job = readAt<void*>(job, fieldOf(kJob.fields, "next").offset))
        jobs.push_back(job);
    for (const void* job : jobs) {
        std::memcpy(const_cast<std::byte*>(at(job, fieldOf(kJob.fields, "param"))), &param, sizeof param);
        ResetEvent(readAt<HANDLE>(job, fieldOf(kJob.fields, "doneEvent").offset));
        SetEvent(readAt<HANDLE>(job, fieldOf(kJob.fields, "startEvent").offset));
    }
    for (const void* job : jobs)
        ASSERT_EQ(WaitForSingleObject(readAt<HANDLE>(job, fieldOf(kJob.fields, "doneEvent").offset), 5000),
                  WAIT_OBJECT_0);
}

TEST(ParallelInterface, ParkedJobsAnswerARunThatTouchesOnlyTheirFields)
{
    const TestSupport::ScopedThreadPool pool;
    std::vector<std::int64_t> seen(3);
    LambdaPass pass("Foreign", [&](Job& job) { seen[job.index] = job.param * 100 + job.rangeCount; });
    pass.initThreads(3);
    pass.splitWork(10); // Shares of 3, 3 and 4.
    EXPECT_EQ(readAt<std::int32_t>(&pass, fieldOf(kPass.fields, "jobCount").offset), 3);

    runAsAnotherModule(pass, 7);
    EXPECT_THAT(seen, testing::ElementsAre(703, 703, 704));
    runAsAnotherModule(pass, 8);
    EXPECT_THAT(seen, testing::ElementsAre(803, 803, 804));
}

} // namespace
