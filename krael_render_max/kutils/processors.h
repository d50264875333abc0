// How many processors there are, and on which NUMA nodes.
#pragma once

#include "kutils/grow_array.h"

#include <windows.h>

namespace KUtils {

/// The system's optional calls for NUMA nodes and processor groups; null where missing or switched off.
struct NumaApi {
    /// Honours KRAEL_USE_THREAD_AFFINITY (0 switches all four off) and KRAEL_USE_CPU_GROUPS (0: the last two).
    static NumaApi load();

    BOOL(WINAPI* getHighestNodeNumber)(ULONG* node) = nullptr;
    BOOL(WINAPI* getNodeProcessorMask)(UCHAR node, ULONGLONG* mask) = nullptr;
    BOOL(WINAPI* getProcessorInformation)
    (LOGICAL_PROCESSOR_RELATIONSHIP, SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX* records, DWORD* bytes) = nullptr;
    BOOL(WINAPI* setThreadGroupAffinity)(HANDLE thread, const GROUP_AFFINITY*, GROUP_AFFINITY* previous) = nullptr;
};

/// The nodes that have processors for us. Empty when the system does not tell.
class NumaNodeTable {
public:
    explicit NumaNodeTable(const NumaApi& api);

    int totalProcessors() const { return nodes_.empty() ? 0 : nodes_[nodes_.count() - 1].processorsSoFar; }

    /// Binds the thread of a run's share to the node of the processor with the same number, wrapping around.
    /// Does nothing on a machine with one node.
    void place(HANDLE thread, int threadIndex) const;

private:
    struct Node {
        GROUP_AFFINITY affinity;
        int processorsSoFar; ///< Of this node and all before it.
    };

    bool readGroups();
    bool readMasks();
    bool add(WORD group, KAFFINITY mask);

    NumaApi api_;
    GrowArray<Node> nodes_{100};
};

/// What getNumThreads() keeps, worked out afresh.
int computeNumThreads();

} // namespace KUtils
