#pragma once

#include "cache/grid_channel_proxy.h"
#include "cache/grid_channels.h"
#include "maxsdk/point3.h"

class CindraFrameData;

/// The main plug-in's service through which the operators reach the simulation cache. It owns the frames.
class FrameLoader {
public:
    /// Answers 0 and sets `frame` on success. The five switches are the main plug-in's.
    virtual int loadFrame(CindraFrameData*& frame, int frameNumber, const char* path, const char* channelMapping,
                          bool exact, bool openWithoutWaiting, bool releasePrevious, bool notShareable,
                          bool headerOnly) = 0;
    virtual void releaseFrame(CindraFrameData* frame) = 0;

    /// Decompresses the channel on first use, which must happen before it is sampled. The handle is `valid` when the
    /// frame holds the channel.
    virtual const GridChannelProxy<float>& getChannel(CindraFrameData* frame, GridChannels::Enum channel) = 0;

    /// Writes `count` consecutive channels at a position in grid coordinates. Nonzero when they could be sampled.
    virtual int sampleChannel(CindraFrameData* frame, const Point3* position, GridChannels::Enum firstChannel,
                              int count, float* values) = 0;

    /// The grid's extent in grid coordinates. The operators always pass 0 as `option`.
    virtual void getBoundingBox(Box3& box, CindraFrameData* frame, int option) = 0;

protected:
    ~FrameLoader() = default;
};
