#pragma once

#include "thinking_particles/operators/frame_loader.h"

namespace MainPlugin {

/// Serves the particle operators from the frame registry, so they share frames with whoever else has them loaded.
/// Sampling is trilinear, and positions outside the grid take the value of its nearest face.
class ParticleFrameLoader final : public FrameLoader {
public:
    int loadFrame(CindraFrameData*& frame, int frameNumber, const char* path, const char* channelMapping, bool exact,
                  bool openWithoutWaiting, bool releasePrevious, bool notShareable, bool headerOnly) override;
    void releaseFrame(CindraFrameData* frame) override;
    const GridChannelProxy<float>& getChannel(CindraFrameData* frame, GridChannels::Enum channel) override;
    int sampleChannel(CindraFrameData* frame, const Point3* position, GridChannels::Enum firstChannel, int count,
                      float* values) override;
    /// Reaches to the outer faces of the outer cells.
    void getBoundingBox(Box3& box, CindraFrameData* frame, int option) override;

    struct Counts {
        int requests = 0;
        int loads = 0; ///< The requests that succeeded.
        int releases = 0;
    };

    const Counts& counts() const { return counts_; }

private:
    Counts counts_;
};

} // namespace MainPlugin
