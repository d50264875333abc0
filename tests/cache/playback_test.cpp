/*
 * Tests the mapping from scene time to cache time, in ticks. The cases go through linear playback,
 * a fixed frame and loops, then through settings whose results would overflow. Loops also report a
 * fade fraction and a partner frame.
 */
#include "cache/playback.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kTicks = 160;

int cacheTime(double sceneFrame, const CachePlaybackParams& params, float* fraction = nullptr, int* partner = nullptr)
{
    return cacheFrameFromTime(int(sceneFrame * kTicks), kTicks, true, params, fraction, partner);
}

TEST(Playback, MapsSceneFramesToCacheFrames)
{
    CachePlaybackParams params{.playSpeed = 0.5f, .inputOffset = 100, .playStart = 10, .inputLength = 20};
    // (13 - 10) * 0.5 + 100 = 101.5. The length counts scene frames before the speed applies, so
    // frame 30 is the last one inside.
    EXPECT_EQ(cacheTime(13, params), 101.5 * kTicks);
    EXPECT_EQ(cacheTime(30, params), 110 * kTicks);
    EXPECT_EQ(cacheTime(9, params), kNoCacheTime);
    EXPECT_EQ(cacheTime(31, params), kNoCacheTime);
    EXPECT_EQ(cacheFrameFromTime(-77, kTicks, false, params, nullptr, nullptr), -77);

    params.loadNearest = 1;
    EXPECT_EQ(cacheTime(9, params), 100 * kTicks);
    EXPECT_EQ(cacheTime(99, params), 110 * kTicks);
    // A length of 0 lifts both limits: (0 - 10) * 0.5 + 100 = 95.
    params.inputLength = 0;
    EXPECT_EQ(cacheTime(0, params), 95 * kTicks);

    EXPECT_EQ(cacheTime(3, {.fixedFrame = 7.25f, .animationMode = PlaybackMode::FixedFrame}), 7.25 * kTicks);
    EXPECT_EQ(cacheTime(3, {.inputOffset = 5, .animationMode = PlaybackMode(9)}), 3 * kTicks);
}

TEST(Playback, ALoopFadesItsEndIntoItsStart)
{
    const CachePlaybackParams loop{
        .inputOffset = 20, .inputLength = 100, .animationMode = PlaybackMode::Loop, .loopJoint = 5};
    const struct {
        int sceneFrame, cacheFrame;
        // Over the joint this is (6 - position) / 6, so position 3 gives 0.5; past the joint it is
        // -1, meaning no fade. Frame 9000003 wraps to position 3, and -1 to 99.
        float fraction;
    } cases[] = {{0, 20, 1.0f},   {5, 25, 1.0f / 6}, {6, 26, -1.0f},
                 {300, 20, 1.0f}, {-1, 119, -1.0f},  {9000003, 23, 0.5f}};

    for (const auto& expected : cases) {
        float fraction;
        int partner;
        EXPECT_EQ(cacheFrameFromTime(expected.sceneFrame, 1, true, loop, &fraction, &partner), expected.cacheFrame);
        EXPECT_NEAR(fraction, expected.fraction, 1e-6);
        EXPECT_EQ(partner, expected.cacheFrame + 100);
    }
}

TEST(Playback, ExtremeSettingsEnd)
{
    // 0 - INT_MIN does not fit an int, yet a loop of one frame must still end at position 0.
    EXPECT_EQ(cacheTime(0, {.playStart = INT_MIN, .inputLength = 1, .animationMode = PlaybackMode::Loop}), 0);
    for (const float speed : {1e30f, INFINITY, NAN})
        for (const PlaybackMode mode : {PlaybackMode::Linear, PlaybackMode::Loop})
            EXPECT_EQ(cacheTime(3, {.playSpeed = speed, .inputLength = 10, .animationMode = mode}), kNoCacheTime);
}

} // namespace
