#pragma once

#include "cache/blend/blend_buffers.h"
#include "cache/blend/blend_method.h"
#include "cache/import_result.h"
#include "cache/load_result.h"
#include "cache/playback.h"
#include "cache/smoothing.h"
#include "cdrutils/string.h"
#include "kutils/vector.h"

#include <array>

class CindraFrameData;

/// The frame that a simulator is to show.
struct FrameRequest {
    int cacheTime = 0;             ///< In ticks, from cacheFrameFromTime().
    const char* pattern = nullptr; ///< A path with a placeholder for the frame number. None asks for an empty frame.
    const char* mapping = nullptr; ///< The channel-mapping string.
    int blendMode = 0;             ///< The "frmblend" parameter.
    int ticksPerFrame = 160;
    bool exact = true; ///< False takes the nearest frame that has a file.
    bool headerOnly = false;
    bool openWithoutWaiting = true;

    /// The grid of an empty frame; see createEmptyFrameData().
    KUtils::Vector emptyResolution{0.0f, 0.0f, 0.0f};
    float emptyCellSize = 1.0f;
    bool emptyNormalized = false;
};

/// The smoothing parameters of a simulator.
struct SmoothingRequest {
    struct Group {
        bool enabled = false;
        std::array<float, 3> values{}; ///< Threshold, extra, noise.
    };

    Group temperature;
    Group smoke;
    Group uvw; ///< Despite its name this has always smoothed the colour channels.
    Group fuel;
    Group velocity;
};

/// Holds the frame that one simulator shows, and decides for each time whether to keep it, share a loaded one, read a
/// file or blend two. Driven by one thread at a time.
///
/// The main plug-in embeds a loader in each simulator and sizes it by these fields alone, in this order: whoever keeps
/// notes of their own on the frame keeps them elsewhere.
class CacheFrameLoader {
public:
    /// Outputs of cacheFrameFromTime(), to be set before each load.
    float loopBlendFraction = -1.0f;
    int loopPartnerFrame = 0;

    int currentTime = kNoCacheTime;
    CDRUtils::CdrString currentPattern;
    SmoothingSettings smoothing;

    /// References to the two frames of the last blend, kept so that further times between them read no file.
    CindraFrameData* blendSourceA = nullptr;
    CindraFrameData* blendSourceB = nullptr;
    BlendBuffers blendBuffers;

    /// A reference to the frame to render, or null.
    CindraFrameData* currentFrame = nullptr;

    /// The last failed request that is not worth repeating.
    ImportResult failureCode = ImportResult::Ok;
    int failureTime = kNoCacheTime;
    CDRUtils::CdrString failurePattern;
    CDRUtils::CdrString failureMapping;

    CacheFrameLoader() = default;
    CacheFrameLoader(const CacheFrameLoader&) = delete;
    CacheFrameLoader& operator=(const CacheFrameLoader&) = delete;
    ~CacheFrameLoader();

    /// Makes currentFrame the frame for the request, or null when there is none.
    void loadFrame(CacheLoadResult& result, const FrameRequest& request);

    /// Takes the settings for the following loads. True when they changed and the current frame was loaded again.
    bool setSmoothing(const SmoothingRequest& request, int blendMode, int ticksPerFrame);

    /// Drops the frames and the record of a failure, so that the next load starts afresh.
    void forget();

private:
    bool keepsCurrentFrame(const FrameRequest& request, int frame);
    bool failedBefore(const FrameRequest& request) const;
    ImportResult loadSingleFrame(const FrameRequest& request, int frame);

    /// Makes the blend of two frames current; `weight` is that of frameB.
    void loadBlendedFrame(CacheLoadResult& result, int frameA, int frameB, float weight, const char* pattern,
                          const char* mapping, BlendMethod method, bool openWithoutWaiting, bool exact);

    void recordSuccess(const FrameRequest& request);
    void recordFailure(ImportResult code, const FrameRequest& request);
    void freeChannelBuffers();

    /// Smooths the current frame, which must be private to this loader.
    void smoothChannels();
};
