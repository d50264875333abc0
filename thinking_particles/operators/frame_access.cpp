#include "thinking_particles/operators/frame_access.h"

#include "max/main_plugin/simulator_cache_interface.h"
#include "maxsdk/core.h"

FrameLoader* theFrameLoader = nullptr;
uint64_t cachedFramesEpoch = 0;

namespace {

struct CachedFrame {
    uint32_t nodeHandle; ///< Unlike its address, a node's handle is never reused.
    CindraFrameData* frame;
};

/// Not a CdrArray: that empties itself when it cannot grow, and the frames in it would never be released.
Tab<CachedFrame> cachedFrames;
TimeValue cachedTime = kTimeNegInfinity;

CindraFrameData* loadFrameOf(INode& node, TimeValue time)
{
    Object* const object = node.GetObjectRef() ? node.GetObjectRef()->FindBaseObject() : nullptr;
    const auto* cache = static_cast<SimulatorCacheInterface*>(
        object ? object->GetInterface(SimulatorCacheInterface::kInterfaceId) : nullptr);
    if (!cache)
        return nullptr;

    constexpr auto kItem = SimulatorCacheInterface::Item::Particles;
    CDRUtils::CdrString path;
    cache->getCachePath(path, kItem);
    float unusedFraction;
    int unusedFrame;
    const int frameNumber = cache->getCacheTime(time, kItem, &unusedFraction, &unusedFrame) / GetTicksPerFrame();

    CindraFrameData* frame = nullptr;
    const int failure = theFrameLoader->loadFrame(frame, frameNumber, path.ptr(), nullptr, /*exact=*/true,
                                                  /*openWithoutWaiting=*/true, /*releasePrevious=*/false,
                                                  /*notShareable=*/false, /*headerOnly=*/false);
    return failure ? nullptr : frame;
}

} // namespace

CindraFrameData* getCachedFrame(TimeValue time, INode* node)
{
    if (!node || !theFrameLoader)
        return nullptr;
    if (time != cachedTime) {
        dropCachedFrames();
        cachedTime = time;
    }

    for (const CachedFrame& cached : cachedFrames) {
        if (cached.nodeHandle == node->GetHandle())
            return cached.frame;
    }

    // The entry comes first, so that no frame is loaded that could not be given back.
    if (!cachedFrames.Append({node->GetHandle(), nullptr}))
        return nullptr;
    return cachedFrames[cachedFrames.Count() - 1].frame = loadFrameOf(*node, time);
}

void dropCachedFrames()
{
    for (const CachedFrame& cached : cachedFrames) {
        if (cached.frame && theFrameLoader)
            theFrameLoader->releaseFrame(cached.frame);
    }
    cachedFrames.SetCount(0);
    cachedTime = kTimeNegInfinity;
    ++cachedFramesEpoch;
}

float sampleScalar(CindraFrameData* frame, const Point3& gridPosition, GridChannels::Enum channel)
{
    float value = 0.0f;
    theFrameLoader->getChannel(frame, channel);
    theFrameLoader->sampleChannel(frame, &gridPosition, channel, 1, &value);
    return value;
}

void prepareVector(CindraFrameData* frame, GridChannels::Enum firstChannel)
{
    for (int component = 0; component < 3; ++component)
        theFrameLoader->getChannel(frame, GridChannels::Enum(firstChannel + component));
}

Point3 sampleVector(CindraFrameData* frame, const Point3& gridPosition, GridChannels::Enum firstChannel)
{
    float values[3] = {};
    prepareVector(frame, firstChannel);
    theFrameLoader->sampleChannel(frame, &gridPosition, firstChannel, 3, values);
    return {values[0], values[1], values[2]};
}
