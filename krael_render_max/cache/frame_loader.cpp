/*
 * Turns a requested time into the frame that a simulator shows. loadFrame() splits the time into a
 * whole frame and a fraction, then keeps what it has, blends two frames, or loads a single one,
 * which is an empty grid when no pattern is given. Success and failure are recorded with time,
 * pattern and mapping, and the next call compares against those records before it does any work.
 * setSmoothing() goes through the same path to rebuild the current frame with new settings.
 */
#include "cache/frame_loader.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "cdrutils/frame_pattern.h"
#include "cdrutils/log.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <cmath>

namespace {

/// A time nearer than this to a frame, in frames, shows that frame unblended.
constexpr float kSmallestBlendWeight = 0.00001f;

bool hasPattern(const FrameRequest& request)
{
    return request.pattern && *request.pattern;
}

ImportResult createEmptyFrame(CindraFrameData*& slot, const FrameRequest& request)
{
    // CannotOpen is a code that recordFailure() does not remember, so the same empty frame is
    // tried again on the next request.
    if (!createEmptyFrameData(slot, request.emptyResolution, request.emptyCellSize, request.emptyNormalized))
        return ImportResult::CannotOpen;
    if (!request.emptyNormalized)
        slot->swapUpAxis(1);
    return ImportResult::Ok;
}

void storeSmoothingSettings(SmoothingSettings& settings, const SmoothingRequest& request)
{
    using namespace GridChannels;
    const std::pair<const SmoothingRequest::Group&, uint32_t> groups[] = {{request.temperature, bit(ChT)},
                                                                          {request.smoke, bit(ChSmoke)},
                                                                          {request.uvw, kColorMask},
                                                                          {request.fuel, bit(ChFuel)},
                                                                          {request.velocity, kVelocityMask}};
    uint32_t mask = 0;
    float values[kCount][3] = {};
    for (const auto& [group, channels] : groups) {
        // Only enabled groups enter the mask, while the values are copied for disabled ones too.
        // With just smoke and velocity enabled, the mask is bit(ChSmoke) | kVelocityMask. Channels
        // outside every group keep zeros.
        mask |= group.enabled ? channels : 0;
        for (int channel = 0; channel < kCount; ++channel)
            if (channels & bit(channel))
                std::ranges::copy(group.values, values[channel]);
    }
    settings.store(mask, values);
}

} // namespace

CacheFrameLoader::~CacheFrameLoader()
{
    releaseFrameData(currentFrame);
    releaseFrameData(blendSourceA);
    releaseFrameData(blendSourceB);
}

void CacheFrameLoader::loadFrame(CacheLoadResult& result, const FrameRequest& request)
{
    // At 160 ticks per frame, time 400 gives position 2.5, hence frame 2 and fraction 0.5.
    // Rounding is downwards for negative times too: -80 gives frame -1 and fraction 0.5. The cap
    // at INT_MAX - 1 keeps frame + 1 from overflowing in the blend below.
    const float position = float(request.cacheTime) / float(request.ticksPerFrame);
    const int frame = std::min(KUtils::saturatingCast(std::floor(position)), INT_MAX - 1);
    const float fraction = position - std::floor(position);

    // With a frame in hand the question is whether it still fits; without one, whether this very
    // request has already failed. Unchanged can therefore also mean that there is still no frame.
    if (currentFrame ? keepsCurrentFrame(request, frame) : failedBefore(request))
        return result.set(CacheLoadCode::Unchanged);

    const auto blend = [&](int otherFrame, float weight, BlendMethod method) {
        loadBlendedFrame(result, frame, otherFrame, weight, request.pattern, request.mapping,
                         request.headerOnly ? BlendMethod::headerOnly() : method, request.openWithoutWaiting,
                         request.exact);
    };
    // kNoCacheTime is a marker and not a time, so the fraction computed from it must not start a
    // blend.
    const bool inRange = request.cacheTime != kNoCacheTime;

    // Set before the branches, since loadBlendedFrame() receives the result and has to be able to
    // replace it.
    result.set(CacheLoadCode::NewFrame);
    // A time between frames takes precedence over the loop blend, which applies only on whole
    // frames. At 160 ticks per frame a single tick is 0.00625, far above the threshold. A negative
    // loopBlendFraction, the default, means no loop blend.
    if (inRange && fraction > kSmallestBlendWeight) {
        blend(frame + 1, fraction, BlendMethod::between(request.blendMode));
    } else if (inRange && loopBlendFraction >= 0.0f) {
        blend(loopPartnerFrame, loopBlendFraction, BlendMethod::loop());
    } else if (const ImportResult code = loadSingleFrame(request, frame); code != ImportResult::Ok) {
        recordFailure(code, request);
        return result.set(code == ImportResult::NoTrailer ? CacheLoadCode::Damaged : CacheLoadCode::NoFrame);
    }

    // recordSuccess() dereferences currentFrame, and a blend returns no code to test, so the
    // pointer is checked here.
    if (currentFrame)
        recordSuccess(request);
}

void CacheFrameLoader::forget()
{
    releaseAndClear(currentFrame);
    releaseAndClear(blendSourceA);
    releaseAndClear(blendSourceB);
    freeChannelBuffers();
    failureCode = ImportResult::Ok;
    // Once failureTime is kNoCacheTime, no request with a real time matches the old failure, so
    // its strings can stay.
    currentTime = failureTime = kNoCacheTime;
}

bool CacheFrameLoader::keepsCurrentFrame(const FrameRequest& request, int frame)
{
    // A pattern without a placeholder names one file for all times. Otherwise, if the nearest file
    // will do, the search is repeated and compared with the loaded path: with files only for
    // frames 10 and 20, frames 11 and 12 both lead to 10.
    const auto leadsToSameFile = [&] {
        if (!CDRUtils::hasFramePlaceholder(request.pattern))
            return true;
        return !request.exact && !currentFrame->path.empty() &&
               findCacheFile(request.pattern, frame, false) == currentFrame->path;
    };
    // Moving currentTime lets the comparison below succeed for the new time. Pattern and mapping
    // must still match there.
    if (request.cacheTime != currentTime && request.cacheTime != kNoCacheTime && leadsToSameFile())
        currentTime = request.cacheTime;

    // A full frame also serves a header request, but a header-only frame cannot serve one for grid
    // values.
    return request.cacheTime == currentTime && currentPattern == request.pattern &&
           currentFrame->mapping == request.mapping &&
           (request.headerOnly || !currentFrame->flags.has(FrameFlag::HeaderOnly));
}

bool CacheFrameLoader::failedBefore(const FrameRequest& request) const
{
    return request.cacheTime == failureTime && failurePattern == request.pattern && failureMapping == request.mapping;
}

ImportResult CacheFrameLoader::loadSingleFrame(const FrameRequest& request, int frame)
{
    releaseAndClear(blendSourceA);
    releaseAndClear(blendSourceB);
    freeChannelBuffers();

    // Smoothing alters the grid values, so the frame is requested as not shareable; otherwise
    // other users of it would see the smoothed values. Headers have no values to smooth, and empty
    // frames are left as they are.
    const bool smoothed = hasPattern(request) && !request.headerOnly && smoothing.mask != 0;
    // This stands when a pattern comes with kNoCacheTime: no file is tried.
    ImportResult code = ImportResult::CannotOpen;
    if (!hasPattern(request))
        code = createEmptyFrame(currentFrame, request);
    else if (request.cacheTime != kNoCacheTime)
        code = loadCacheFrame(currentFrame, {.frame = frame,
                                             .pattern = request.pattern,
                                             .mapping = request.mapping,
                                             .exact = request.exact,
                                             .openWithoutWaiting = request.openWithoutWaiting,
                                             .notShareable = smoothed,
                                             .headerOnly = request.headerOnly});
    if (code != ImportResult::Ok)
        return code;

    if (smoothed)
        smoothChannels();
    if (!request.headerOnly)
        CDRUtils::logMessage("frame loaded %s, %d \n", hasPattern(request) ? request.pattern : "", request.cacheTime);
    return code;
}

void CacheFrameLoader::recordSuccess(const FrameRequest& request)
{
    currentTime = request.cacheTime;
    currentPattern.assign(request.pattern);

    // A frame that others can see has this mapping already; the registry's search reads it in any frame.
    if (currentFrame->mapping != request.mapping) {
        const KUtils::ScopedCriticalSection guard(getFrameDataLock());
        currentFrame->mapping.assign(request.mapping);
    }

    failureCode = ImportResult::Ok;
    // A header-only success says nothing about the grid values, so the time and strings of an
    // earlier failure stay on record.
    if (!request.headerOnly) {
        failureTime = kNoCacheTime;
        failurePattern.truncate(0);
        failureMapping.truncate(0);
    }
}

void CacheFrameLoader::recordFailure(ImportResult code, const FrameRequest& request)
{
    // With the frame gone, the next loadFrame() consults failedBefore() instead of
    // keepsCurrentFrame().
    releaseAndClear(currentFrame);

    // The file or the library may yet turn up.
    if (code == ImportResult::CannotOpen || code == ImportResult::LibraryMissing)
        return;
    failureCode = code;
    failureTime = request.cacheTime;
    failurePattern.assign(request.pattern);
    failureMapping.assign(request.mapping);
}

void CacheFrameLoader::freeChannelBuffers()
{
    blendBuffers.clear();
}

void CacheFrameLoader::smoothChannels()
{
    smoothGridChannels(*currentFrame, smoothing);
}

bool CacheFrameLoader::setSmoothing(const SmoothingRequest& request, int blendMode, int ticksPerFrame)
{
    const SmoothingSettings before = smoothing;
    storeSmoothingSettings(smoothing, request);
    // The new settings are stored even when this returns false, so without a frame they take
    // effect at the next load.
    if (!currentFrame || smoothing == before)
        return false;

    // Copies are needed: the mapping belongs to the frame released below, and recordSuccess()
    // assigns to currentPattern from the request's pointer.
    const CDRUtils::CdrString pattern = currentPattern;
    const CDRUtils::CdrString mapping = currentFrame->mapping;
    // Released before loading, or keepsCurrentFrame() could accept the frame with the old
    // smoothing.
    releaseAndClear(currentFrame);

    CacheLoadResult ignored;
    // The exchange hands over the old time and leaves kNoCacheTime behind, which remains if the
    // load fails. The request's defaults ask for the exact frame with its grid values, even if
    // only a header was held before.
    loadFrame(ignored, {.cacheTime = std::exchange(currentTime, kNoCacheTime),
                        .pattern = pattern.ptr(),
                        .mapping = mapping.ptr(),
                        .blendMode = blendMode,
                        .ticksPerFrame = ticksPerFrame});
    return true;
}
