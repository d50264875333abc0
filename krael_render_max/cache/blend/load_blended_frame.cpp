/*
 * Loads the two source frames of a blend, mixes them into a new frame and makes that the loader's
 * current frame. The sources stay in the loader between calls, and so do the blend buffers as long
 * as neither source changes. When no blend comes about, one source moves into the place of the
 * current frame and both source slots end up empty.
 */
#include "cache/blend/blend_frames.h"
#include "cache/frame_data.h"
#include "cache/frame_loader.h"
#include "cache/frame_registry.h"
#include "cdrutils/log.h"

#include <memory>
#include <utility>

namespace {

/// Returns a reference to the new frame, or null with the reason in `result`.
CindraFrameData* createBlend(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, float weight,
                             BlendMethod method, BlendBuffers& buffers)
{
    std::unique_ptr<CindraFrameData> blended(new (std::nothrow) CindraFrameData);
    if (blended) {
        blendFrames(result, a, b, *blended, weight, method, buffers);
    } else {
        result.set(CacheLoadCode::BlendFailed,
                   "Out of memory during frame blending - could not allocate blended frame's grid");
    }

    // A failed allocation and a failed blend both end here, so `blended` is not null further down.
    // Returning lets the unique_ptr destroy the partly filled frame.
    if (result.code == CacheLoadCode::BlendFailed) {
        CDRUtils::logMessage("[ERROR] Frame Blending failed, will use just one of the caches: %s\n",
                             result.message.ptr());
        return nullptr;
    }
    // Missing IDs only cost the particles of some systems, so the blend is kept.
    if (result.code == CacheLoadCode::MissingParticleIds) {
        CDRUtils::logMessage("[WARNING] Frame Blending - particle systems can't blend due to missing ID channel: %s\n",
                             result.message.ptr());
    }
    blended->flags.set(FrameFlag::HeaderOnly, method == BlendMethod::headerOnly());
    return blended.release();
}

} // namespace

void CacheFrameLoader::loadBlendedFrame(CacheLoadResult& result, int frameA, int frameB, float weight,
                                        const char* pattern, const char* mapping, BlendMethod method,
                                        bool openWithoutWaiting, bool exact)
{
    releaseAndClear(currentFrame);

    const bool headerOnly = method == BlendMethod::headerOnly();
    const auto loadSource = [&](CindraFrameData*& slot, int frame) {
        return loadCacheFrame(slot, {.frame = frame,
                                     .pattern = pattern,
                                     .mapping = mapping,
                                     .exact = exact,
                                     .openWithoutWaiting = openWithoutWaiting || headerOnly,
                                     .releasePrevious = false,
                                     .headerOnly = headerOnly});
    };

    // The previous sources are let go last, so that one that is needed again comes back from the registry.
    CindraFrameData* const previousA = blendSourceA;
    CindraFrameData* const previousB = blendSourceB;
    const ImportResult loadedA = loadSource(blendSourceA, frameA);
    const ImportResult loadedB = loadSource(blendSourceB, frameB);
    // The buffers depend on the pair of frames but not on the weight: going from 0.25 to 0.5
    // between the same two frames can reuse them. Comparing addresses works because the previous
    // sources are still held; if they were released earlier, a new frame could turn up at an old
    // address.
    if (blendSourceA != previousA || blendSourceB != previousB)
        freeChannelBuffers();
    releaseFrameData(previousA);
    releaseFrameData(previousB);

    // Damaged needs both files to lack their trailer; if one does and the other fails differently,
    // the result is NoFrame. A single loaded source counts as NewFrame, since it is shown alone.
    if (blendSourceA && blendSourceB)
        currentFrame = createBlend(result, *blendSourceA, *blendSourceB, weight, method, blendBuffers);
    else if (blendSourceA || blendSourceB)
        result.set(CacheLoadCode::NewFrame);
    else if (loadedA == ImportResult::NoTrailer && loadedB == ImportResult::NoTrailer)
        result.set(CacheLoadCode::Damaged);
    else
        result.set(CacheLoadCode::NoFrame);

    if (currentFrame) {
        smoothChannels();
    } else {
        // A source stands in if there is one. It is shared, so it cannot be smoothed.
        currentFrame = std::exchange(blendSourceA ? blendSourceA : blendSourceB, nullptr);
        // If both sources were loaded, A is now the current frame and B is let go here. If only B
        // was, the exchange has already emptied its slot.
        releaseAndClear(blendSourceB);
    }
}
