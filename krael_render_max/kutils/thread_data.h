#pragma once

#include "kutils/event.h"
#include "kutils/sequence.h"
#include "kutils/tag_data_provider.h"
#include "kutils/thread_manager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace KUtils {

/// Counts the unfinished shares of one parallel run. The run is over when `done` is set, which is the last thing that
/// any of its threads touches.
struct CompletionCounter {
    std::atomic<int> remaining;
    Event done;
};

/// One pooled thread. The record is shared by the pool and the thread, and the thread uses nothing of the pool's, so
/// one that will not end can be left behind.
class alignas(kBlockAlignment) ThreadData {
    struct Release {
        void operator()(ThreadData* thread) const { thread->release(); }
    };

public:
    using Ref = std::unique_ptr<ThreadData, Release>;

    /// Either a procedure with its parameter, or one share of a parallel run.
    struct Work {
        int threadIndex = 0;

        ThreadProcedure* procedure = nullptr;
        std::int64_t parameter = 0;

        ParallelProcedure* parallel = nullptr;
        int numThreads = 1;
        std::atomic<int>* progress = nullptr;
        CompletionCounter* completion = nullptr;
    };

    /// A record without a thread yet. Throws ExceptionMsg when out of memory.
    static Ref create(const ThreadManager& owner);
    /// Starts the thread, reserved for the caller. Throws ExceptionMsg when the system refuses.
    void start(int stackSize);
    bool isStarting() const { return state_ == State::Created; }

    /// Claims an idle thread, until the caller has called post() or cancelReservation().
    bool tryReserve();
    void cancelReservation() { state_ = State::Idle; }
    /// Hands over `work`, with the caller's memory tag.
    void post(const Work& work, ThreadPriority priority);

    /// The thread ends when it has finished the work it has.
    void requestTermination();
    bool waitUntilEnded(DWORD milliseconds) const;
    void kill();

    HANDLE handle() const { return handle_; }
    /// Of the latest work; may be empty.
    const char* name() const { return name_; }

    /// The index of the calling thread's work, or -1 when it is not a thread of `owner`.
    static int currentIndex(const ThreadManager& owner);

    ThreadTagDataProvider tagProvider;

private:
    enum class State { Created, Idle, Reserved, Posted, Busy };

    explicit ThreadData(const ThreadManager& owner) : owner_(&owner) {}
    ~ThreadData();
    void release();

    static DWORD WINAPI threadProc(void* record);
    void serve();
    void execute(const Work& work);

    const ThreadManager* owner_; ///< Only compared.
    HANDLE handle_ = nullptr;
    Event wake_;
    std::atomic<State> state_ = State::Created;
    std::atomic<bool> terminationRequested_;
    std::atomic<int> references_ = 1;

    // Written by whoever has reserved the thread, read by the thread once the state is Posted.
    Work work_;
    char name_[128] = {};
};

using ThreadList = SequenceST<ThreadData::Ref>;

} // namespace KUtils
