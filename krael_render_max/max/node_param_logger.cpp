/*
 * Breaks a logging request down to single blocks at single frames. logNodeParams() resolves the
 * wildcard for the time first, by calling itself for each frame, and then the one for the block.
 * logBlock() sets the current block, node and time before it calls logChanges(), because the
 * derived logger's callbacks read them.
 */
#include "max/node_param_logger.h"

#include "cdrutils/numeric_locale.h"
#include "maxsdk/core.h"

void NodeParamLogger::logNodeParams(Animatable& object, int block, TimeValue t, const WCHAR* name, uint32_t nodeHandle,
                                    const char* excluded)
{
    if (logFilePath.empty())
        return;
    const CDRUtils::CNumericLocale locale;

    if (t == kAllFrames) {
        const Interval range = GetCOREInterface()->GetAnimRange();
        // Starting above kAllFrames keeps the nested call from taking its time for the wildcard
        // and recursing without end.
        for (int64_t time = std::max(range.Start(), kAllFrames + 1); time < range.End(); time += GetTicksPerFrame())
            logNodeParams(object, block, TimeValue(time), name, nodeHandle, excluded);
    } else if (block == kAllBlocks) {
        const bool hasNode =
            object.SuperClassID() == SClass_ID::GeomObject && GetCOREInterface()->GetINodeByHandle(nodeHandle);
        for (int index = 0; index < object.NumParamBlocks() + (hasNode ? 1 : 0); ++index)
            logBlock(object, index, t, name, nodeHandle, excluded);
    } else {
        logBlock(object, block, t, name, nodeHandle, excluded);
    }
}

void NodeParamLogger::logBlock(Animatable& object, int block, TimeValue t, const WCHAR* name, uint32_t nodeHandle,
                               const char* excluded)
{
    const int frame = t / GetTicksPerFrame();
    const bool ofNode = block == kNodeBlock || block == object.NumParamBlocks();
    // Snaps the time to its frame: at 160 ticks per frame, 250 becomes frame 1 and time 160.
    currentTime_ = frame * GetTicksPerFrame();
    currentNode_ = ofNode ? GetCOREInterface()->GetINodeByHandle(nodeHandle) : nullptr;
    // At most one of block and node is set. With neither, the count below is 0.
    currentBlock_ = !ofNode && block >= 0 && block < object.NumParamBlocks() ? object.GetParamBlock(block) : nullptr;

    const int count = currentBlock_ ? currentBlock_->NumParams() : currentNode_ ? kNodeParamCount : 0;
    logChanges(logFilePath.ptr(), CDRUtils::CdrString(name).ptr(), {0, nodeHandle}, block, count, frame, excluded);
}
