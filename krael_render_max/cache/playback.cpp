#include "cache/playback.h"

#include <algorithm>
#include <cmath>

namespace {

/// A range shorter than this, in frames, counts as endless.
constexpr float kShortestRange = 0.0001f;

/// How far before its end, in frames, a loop starts over.
constexpr float kLoopMargin = 0.001f;

/// A joint of fewer frames than this blends nothing.
constexpr float kShortestJoint = 0.000001f;

/// Truncates; what is no int becomes kNoCacheTime.
int toIntOrNone(float value)
{
    return std::abs(value) < 0x1p31f ? int(value) : kNoCacheTime;
}

float wrapIntoLoop(float position, float length)
{
    constexpr float kMostSubtractions = 65536.0f;
    // Far from the loop, subtracting its length would take long or change nothing at all.
    if (std::abs(position) > kMostSubtractions * length)
        position = std::fmod(position, length);

    while (position < kLoopMargin)
        position += length;
    while (position >= length - kLoopMargin)
        position -= length;
    return std::max(position, 0.0f);
}

} // namespace

int cacheFrameFromTime(int time, int ticksPerFrame, bool usePlayback, const CachePlaybackParams& params,
                       float* loopFraction, int* loopFrame)
{
    if (loopFraction)
        *loopFraction = -1.0f;
    if (loopFrame)
        *loopFrame = 0;

    const float sceneFrame = float(time) / float(ticksPerFrame);
    const auto toTicks = [&](float frame) { return toIntOrNone(std::floor(float(ticksPerFrame) * frame + 0.5f)); };
    if (!usePlayback)
        return toTicks(sceneFrame);

    const float offset = float(params.inputOffset);
    const float length = float(params.inputLength) * params.playSpeed;
    float position = (sceneFrame - float(params.playStart)) * params.playSpeed;

    switch (params.animationMode) {
    case PlaybackMode::Linear:
        if (length > kShortestRange && (position < 0.0f || position > length)) {
            if (!params.loadNearest)
                return kNoCacheTime;
            position = std::clamp(position, 0.0f, length);
        }
        return toTicks(position + offset);

    case PlaybackMode::FixedFrame:
        return toTicks(params.fixedFrame);

    case PlaybackMode::Loop:
        if (length > kShortestRange) {
            position = wrapIntoLoop(position, length);
            const float joint = float(params.loopJoint) * params.playSpeed;
            if (loopFraction && joint > kShortestJoint && position <= joint)
                *loopFraction = 1.0f - position / (joint + 1.0f);
            if (loopFrame)
                *loopFrame = toIntOrNone(offset + position + length);
        }
        return toTicks(position + offset);
    }
    return toTicks(sceneFrame);
}
