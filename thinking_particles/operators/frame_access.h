// The frames that the operators work on. No lock: Thinking Particles calculates on one thread.
#pragma once

#include "maxsdk/interval.h"
#include "thinking_particles/operators/frame_loader.h"

class INode;

/// Null until the main plug-in hands it over.
extern FrameLoader* theFrameLoader;

/// The frame that a simulator node shows at `time`; null without a node, a simulator, a loader or a readable file.
///
/// Each node's answer, a failure too, is remembered until another time is asked for or `dropCachedFrames` is called.
/// At another time a frame that the node still shows is kept, and handed out again without loading; so are the
/// frames of other nodes that still show theirs. The frame is good until `cachedFramesEpoch` changes, and whoever
/// got one may use `theFrameLoader`.
CindraFrameData* getCachedFrame(TimeValue time, INode* node);

void dropCachedFrames();

/// Changes whenever frames that `getCachedFrame` has handed out may have gone.
extern uint64_t cachedFramesEpoch;

/// Decompresses and samples one channel; 0 when the frame lacks it.
float sampleScalar(CindraFrameData* frame, const Point3& gridPosition, GridChannels::Enum channel);

/// Decompresses three consecutive channels.
void prepareVector(CindraFrameData* frame, GridChannels::Enum firstChannel);

/// Decompresses and samples three consecutive channels.
Point3 sampleVector(CindraFrameData* frame, const Point3& gridPosition, GridChannels::Enum firstChannel);
