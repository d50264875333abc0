/*
 * Counts the processors and spreads threads over NUMA nodes, through system calls that are looked
 * up at run time and may be null. NumaApi::load binds the calls that the environment allows.
 * NumaNodeTable reads the nodes with them, by processor groups or else by plain masks, and place
 * then binds a thread to one node. computeNumThreads uses the same table to count across groups.
 */
#include "kutils/processors.h"

#include "kutils/thread_manager.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>

namespace KUtils {
namespace {

/// Text that is not a number counts as 0.
int decimalVariable(const char* name, int whenUnset)
{
    // strtoll saturates and the clamp narrows to int, so an oversized number gives the nearest
    // limit instead of wrapping.
    const char* text = std::getenv(name);
    return text ? static_cast<int>(std::clamp<long long>(std::strtoll(text, nullptr, 10), INT_MIN, INT_MAX))
                : whenUnset;
}

bool useThreadAffinity()
{
    return decimalVariable("KRAEL_USE_THREAD_AFFINITY", 1) != 0;
}

/// Here text that is not a number leaves the feature on.
bool useProcessorGroups()
{
    const char* text = std::getenv("KRAEL_USE_CPU_GROUPS");
    char* end = nullptr;
    return !text || std::strtoll(text, &end, 0) != 0 || end == text;
}

template <class Function>
void bind(Function*& function, const char* name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(TEXT("kernel32.dll")), name);
    function = std::bit_cast<Function*>(address);
}

void bindGroupCalls(NumaApi& api)
{
    bind(api.getProcessorInformation, "GetLogicalProcessorInformationEx");
    bind(api.setThreadGroupAffinity, "SetThreadGroupAffinity");
}

} // namespace

NumaApi NumaApi::load()
{
    NumaApi api;
    if (useThreadAffinity()) {
        bind(api.getHighestNodeNumber, "GetNumaHighestNodeNumber");
        bind(api.getNodeProcessorMask, "GetNumaNodeProcessorMask");
        if (useProcessorGroups())
            bindGroupCalls(api);
    }
    return api;
}

NumaNodeTable::NumaNodeTable(const NumaApi& api) : api_(api)
{
    if (readGroups())
        return;
    // The failed attempt may have added some nodes already, which the second would count twice.
    nodes_.freeMem();
    if (!readMasks())
        nodes_.freeMem();
}

bool NumaNodeTable::readGroups()
{
    using Record = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;
    if (!api_.getProcessorInformation || !api_.setThreadGroupAffinity)
        return false;

    DWORD bytes = 0;
    // Without a buffer the call fails, but sets bytes to the size needed.
    api_.getProcessorInformation(RelationNumaNode, nullptr, &bytes);
    const Block<std::byte> records(allocElements<std::byte>(bytes));
    if (!records || !api_.getProcessorInformation(RelationNumaNode, reinterpret_cast<Record*>(records.get()), &bytes))
        return false;

    for (DWORD offset = 0; offset < bytes;) {
        const auto& record = *reinterpret_cast<const Record*>(&records[offset]);
        if (record.Size == 0 || !add(record.NumaNode.GroupMask.Group, record.NumaNode.GroupMask.Mask))
            return false;
        // Records differ in length, so each gives the step to the next. A size of 0 would never
        // end the loop.
        offset += record.Size;
    }
    return !nodes_.empty();
}

bool NumaNodeTable::readMasks()
{
    ULONG highestNode = 0;
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    // A single node counts as failure here, which leaves the table empty and place idle.
    if (!api_.getHighestNodeNumber || !api_.getNodeProcessorMask || !api_.getHighestNodeNumber(&highestNode) ||
        highestNode == 0 || !GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return false;

    for (ULONG node = 0; node <= highestNode; ++node) {
        ULONGLONG mask = 0;
        if (!api_.getNodeProcessorMask(static_cast<UCHAR>(node), &mask) || !add(0, mask & processMask))
            return false;
    }
    return true;
}

bool NumaNodeTable::add(WORD group, KAFFINITY mask)
{
    // A node without processors is skipped, so the running totals strictly rise, as the search in
    // place requires: two nodes of 8 store 8 and 16.
    return mask == 0 || nodes_.append({{mask, group, {}}, totalProcessors() + std::popcount(mask)});
}

void NumaNodeTable::place(HANDLE thread, int threadIndex) const
{
    if (nodes_.count() < 2)
        return;
    // With totals 8 and 16, thread 20 wraps to 4 and gets the first node, while thread 8 gets the
    // second. The remainder is below the last total, so the search finds a node.
    const Node& node = *std::ranges::upper_bound(nodes_, threadIndex % totalProcessors(), {}, &Node::processorsSoFar);
    if (api_.setThreadGroupAffinity)
        api_.setThreadGroupAffinity(thread, &node.affinity, nullptr);
    else
        SetThreadAffinityMask(thread, node.affinity.Mask);
}

int computeNumThreads()
{
    if (const int requested = decimalVariable("KRAEL_NUM_THREADS", 0); requested > 0)
        return requested;

    if (useThreadAffinity()) {
        // GetSystemInfo sees one processor group only.
        NumaApi api;
        // Bound whatever KRAEL_USE_CPU_GROUPS says. The other two calls stay null, so readMasks
        // fails at once, and without group records the count comes from GetSystemInfo.
        bindGroupCalls(api);
        if (const int inAllGroups = NumaNodeTable(api).totalProcessors(); inAllGroups > 0)
            return inAllGroups;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return static_cast<int>(system.dwNumberOfProcessors);
}

int getNumThreads()
{
    // Worked out on the first call; later changes to the environment have no effect.
    static const int count = computeNumThreads();
    return count;
}

} // namespace KUtils
