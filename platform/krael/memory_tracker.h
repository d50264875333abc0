#pragma once

namespace KUtils {

class MemoryTrackerTagDataProvider;
class TagTable;

/// Gathers the memory accounts of all thread pools in the process.
class MemoryTracker {
public:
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
