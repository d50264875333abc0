#include "host/mainplugin/frames/particle_frame_loader.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"

namespace MainPlugin {

int ParticleFrameLoader::loadFrame(CindraFrameData*& frame, int frameNumber, const char* path,
                                   const char* channelMapping, bool exact, bool openWithoutWaiting,
                                   bool releasePrevious, bool notShareable, bool headerOnly)
{
    const ImportResult result = loadCacheFrame(frame, {frameNumber, path, channelMapping, exact, openWithoutWaiting,
                                                       releasePrevious, notShareable, headerOnly});
    ++counts_.requests;
    counts_.loads += result == ImportResult::Ok;
    return int(result);
}

void ParticleFrameLoader::releaseFrame(CindraFrameData* frame)
{
    ++counts_.releases;
    releaseFrameData(frame);
}

const GridChannelProxy<float>& ParticleFrameLoader::getChannel(CindraFrameData* frame, GridChannels::Enum channel)
{
    // The operators ask for every particle. They never run during a render, so a ready channel needs no lock.
    const GridChannelProxy<float>& handle = frame->channels[channel];
    return handle.valid ? handle : frame->getGridChannel(channel);
}

int ParticleFrameLoader::sampleChannel(CindraFrameData* frame, const Point3* position, GridChannels::Enum firstChannel,
                                       int count, float* values)
{
    return frame->sampleChannels({position->x, position->y, position->z}, firstChannel, count, values);
}

void ParticleFrameLoader::getBoundingBox(Box3& box, CindraFrameData* frame, int)
{
    const auto [x, y, z] = frame->resolution;
    box = {{-0.5f, -0.5f, -0.5f}, {float(x) - 0.5f, float(y) - 0.5f, float(z) - 0.5f}};
}

} // namespace MainPlugin
