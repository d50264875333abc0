#include "thinking_particles/operators/frame_access.h"

#include "max/main_plugin/simulator_cache_interface.h"
#include "maxsdk/core.h"
#include "maxsdk/heap.h"

#include <algorithm>

FrameLoader* theFrameLoader = nullptr;
uint64_t cachedFramesEpoch = 0;

namespace {

/// Which file of which frame a node shows at one time.
struct FrameChoice {
    CDRUtils::CdrString path;
    int frameNumber = 0;
};

struct CachedFrame {
    uint32_t nodeHandle; ///< Unlike its address, a node's handle is never reused.
    CindraFrameData* frame;
    int frameNumber;
    char* path; ///< Our own copy, on the 3ds Max heap; null with no frame.
};

/// Not a CdrArray: that empties itself when it cannot grow, and the frames in it would never be released.
Tab<CachedFrame> cachedFrames;
TimeValue cachedTime = kTimeNegInfinity;

/// False when the node is no simulator.
bool chooseFrame(INode& node, TimeValue time, FrameChoice& choice)
{
    Object* const object = node.GetObjectRef() ? node.GetObjectRef()->FindBaseObject() : nullptr;
    const auto* cache = static_cast<SimulatorCacheInterface*>(
        object ? object->GetInterface(SimulatorCacheInterface::kInterfaceId) : nullptr);
    if (!cache)
        return false;

    constexpr auto kItem = SimulatorCacheInterface::Item::Particles;
    cache->getCachePath(choice.path, kItem);
    float unusedFraction;
    int unusedFrame;
    choice.frameNumber = cache->getCacheTime(time, kItem, &unusedFraction, &unusedFrame) / GetTicksPerFrame();
    return true;
}

/// Null when there is no such frame, or no memory to remember where it came from.
void loadFrame(CachedFrame& cached, const FrameChoice& choice)
{
    const std::string_view path = choice.path.view();
    cached.path = static_cast<char*>(MAX_malloc(path.size() + 1));
    if (!cached.path)
        return;
    std::copy(path.begin(), path.end(), cached.path);
    cached.path[path.size()] = '\0';
    cached.frameNumber = choice.frameNumber;

    CindraFrameData* frame = nullptr;
    const int failure = theFrameLoader->loadFrame(frame, choice.frameNumber, choice.path.ptr(), nullptr,
                                                  /*exact=*/true, /*openWithoutWaiting=*/true,
                                                  /*releasePrevious=*/false, /*notShareable=*/false,
                                                  /*headerOnly=*/false);
    cached.frame = failure ? nullptr : frame;
}

void release(CachedFrame& cached)
{
    if (cached.frame && theFrameLoader)
        theFrameLoader->releaseFrame(cached.frame);
    MAX_free(cached.path);
    cached = {cached.nodeHandle, nullptr, 0, nullptr};
}

/// Whether the node of a frame still shows that frame at `time`.
bool stillShows(const CachedFrame& cached, TimeValue time)
{
    INode* const node = GetCOREInterface()->GetINodeByHandle(cached.nodeHandle);
    FrameChoice choice;
    return cached.frame && node && chooseFrame(*node, time, choice) && choice.frameNumber == cached.frameNumber &&
           choice.path == cached.path;
}

/// Keeps the frames that `time` still shows, such as those of the steps within one frame, and gives back all others
/// before anything new is loaded, so that two frames of a big grid are never held at once. A failure is tried again.
void moveToTime(TimeValue time)
{
    int kept = 0;
    for (CachedFrame& cached : cachedFrames) {
        if (stillShows(cached, time)) {
            cachedFrames[kept++] = cached;
        } else {
            release(cached);
            ++cachedFramesEpoch;
        }
    }
    cachedFrames.SetCount(kept);
    cachedTime = time;
}

} // namespace

CindraFrameData* getCachedFrame(TimeValue time, INode* node)
{
    if (!node || !theFrameLoader)
        return nullptr;
    if (time != cachedTime)
        moveToTime(time);

    for (const CachedFrame& cached : cachedFrames) {
        if (cached.nodeHandle == node->GetHandle())
            return cached.frame;
    }

    // The entry comes first, so that no frame is loaded that could not be given back.
    if (!cachedFrames.Append({node->GetHandle(), nullptr, 0, nullptr}))
        return nullptr;
    FrameChoice choice;
    if (chooseFrame(*node, time, choice))
        loadFrame(cachedFrames[cachedFrames.Count() - 1], choice);
    return cachedFrames[cachedFrames.Count() - 1].frame;
}

void dropCachedFrames()
{
    for (CachedFrame& cached : cachedFrames)
        release(cached);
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
