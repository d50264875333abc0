// Reading a cache and setting up a render run outside the render's jobs, often before any progress callback exists,
// yet a user who aborts expects them to stop too. So each module keeps one question that such loops ask.
#pragma once

namespace KUtils {

/// True once the work in hand should stop. Called from any thread; must be cheap and must not block.
using AbortQuery = bool (*)();

/// The question of this module, or null for none. Set while no loop of this module asks it.
void setAbortQuery(AbortQuery query);

/// Asks the question; false without one.
bool isAbortRequested();

/// For a loop that does little for each item: asks the question only once in `interval` calls, from the
/// `interval`-th on.
class AbortPoll {
public:
    explicit AbortPoll(int interval = kDefaultInterval) : interval_(interval) {}

    bool aborted()
    {
        if (++calls_ < interval_)
            return false;
        calls_ = 0;
        return isAbortRequested();
    }

private:
    /// An item of such a loop is a few fields or a small step, so this many take far less than a second.
    static constexpr int kDefaultInterval = 4096;

    int interval_;
    int calls_ = 0;
};

} // namespace KUtils
