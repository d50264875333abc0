#pragma once

namespace KUtils {

class MemoryTrackerTagDataProvider;
class TagTable;

/// Gathers the memory accounts of all thread pools in the process. Pools call it through its table, so the
/// operations keep their places after the three that pools never call.
class MemoryTracker {
public:
    virtual void reservedOperation1() {}
    virtual void reservedOperation2() {}
    virtual void reservedOperation3() {}

    virtual void registerProvider(MemoryTrackerTagDataProvider& provider) = 0;
    virtual void unregisterProvider(MemoryTrackerTagDataProvider& provider) = 0;
    /// The table stays the caller's.
    virtual void report(const TagTable& tags) = 0;

protected:
    ~MemoryTracker() = default;
};

/// Null when the renderer does not track its memory.
MemoryTracker* getGlobalMemoryTracker();

} // namespace KUtils
