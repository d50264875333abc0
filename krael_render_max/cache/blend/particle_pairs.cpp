/*
 * Decides whether two particle systems can be blended and prepares the channels of the result,
 * recording or logging what fails.
 */
#include "cache/blend/particle_pairs.h"

#include "cdrutils/log.h"

bool checkBlendChannel(const CindraFramePartSys& a, const CindraFramePartSys& b, CindraFramePartSys& blended,
                       int channel, CacheLoadCode code, CacheLoadResult& result)
{
    blended.name = a.name;
    blended.count = 0;

    const auto isHeaderOnly = [](const CindraFramePartSys& system) { return system.count > 0 && !system.channelMask; };
    if (isHeaderOnly(a) || isHeaderOnly(b)) {
        // Counts of 100 and 51 give 75; the sum is widened first because two int32 counts can
        // overflow. `result` stays untouched, as this is no error.
        blended.count = int32_t((int64_t(a.count) + b.count) / 2);
        return false;
    }

    const auto suits = [&](const CindraFramePartSys& system) {
        // An empty system needs no channel, so it can be paired with a full one.
        return system.count <= 0 || system.hasChannel(channel);
    };
    if (suits(a) && suits(b))
        return true;

    result.code = code;
    if (!result.message.empty())
        result.message.append(", ");
    result.message.append(a.name);
    return false;
}

void* allocBlendedChannel(CindraFramePartSys& blended, int channel)
{
    void* values = blended.allocChannel(channel);
    // Set after the allocation succeeds, so that the mask doesn't announce a channel without
    // memory.
    if (values)
        blended.channelMask |= 1u << channel;
    else
        logBlendedChannelFailure(channel);
    return values;
}

void logBlendedChannelFailure(int channel)
{
    CDRUtils::logMessage("[ERROR] Failed to allocate channel %d for blending particles!\n", channel);
}
