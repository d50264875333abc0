#pragma once

#include "cdrutils/param_logger.h"
#include "cdrutils/string.h"
#include "maxsdk/node.h"
#include "maxsdk/param_block.h"

/// Logs the changing parameters of scene objects. The main plug-in derives from it to say how values are printed.
class NodeParamLogger : public CDRUtils::BaseParamLogger {
public:
    static constexpr int kAllBlocks = -1;
    static constexpr int kNodeBlock = -2; ///< The node's own properties in place of a parameter block.
    static constexpr int kNodeParamCount = 2;
    static constexpr TimeValue kAllFrames = kTimeNegInfinity;

    /// Nothing is logged while this is empty.
    CDRUtils::CdrString logFilePath;

    /// Logs one parameter block of `object` for the frame that holds `t`. The index after the object's last block
    /// stands for the node too. `excluded` lists names, separated by commas, and may be null.
    void logNodeParams(Animatable& object, int block, TimeValue t, const WCHAR* name, uint32_t nodeHandle,
                       const char* excluded);

protected:
    // What getParam() and getValueText() are being asked about: a block, or else a node.
    IParamBlock2* currentBlock_ = nullptr;
    INode* currentNode_ = nullptr;
    TimeValue currentTime_ = 0;

private:
    void logBlock(Animatable& object, int block, TimeValue t, const WCHAR* name, uint32_t nodeHandle,
                  const char* excluded);
};
