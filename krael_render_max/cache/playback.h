#pragma once

#include <climits>
#include <cstdint>

/// The cache time of a scene time for which there is nothing to show.
inline constexpr int kNoCacheTime = INT_MIN;

/// Any other value plays the scene's frames as they are.
enum class PlaybackMode : int32_t {
    Linear = 0,
    FixedFrame = 1,
    Loop = 2,
};

/// How a simulator plays its cache. The names in quotes are its parameters.
struct CachePlaybackParams {
    float playSpeed = 1.0f;                            ///< "play_speed": cache frames per scene frame.
    int32_t inputOffset = 0;                           ///< "inpoffset": the cache frame shown at the start.
    int32_t playStart = 0;                             ///< "playat": the scene frame at which playback starts.
    int32_t inputLength = 0;                           ///< "inplength": frames played; 0 is without end.
    float fixedFrame = 0.0f;                           ///< "t2f"
    PlaybackMode animationMode = PlaybackMode::Linear; ///< "animmode"
    int32_t loadNearest = 0;                           ///< "loadnearest": hold the first and last frame.
    int32_t loopJoint = 0; ///< "loopjnt": frames over which a loop's end fades into its start.
};

/// The cache time, in ticks, to show at a scene time, or kNoCacheTime.
/// Within a loop's joint `loopFraction` gets the weight of the frame one loop later, `loopFrame`; elsewhere it gets -1.
/// Either may be null.
int cacheFrameFromTime(int time, int ticksPerFrame, bool usePlayback, const CachePlaybackParams& params,
                       float* loopFraction, int* loopFrame);
