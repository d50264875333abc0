/*
 * Loads the cache frame that belongs to a time and reports what went wrong. The simulator's
 * parameters become a request to its frame loader, which holds the current frame from one call to
 * the next. The code that comes back then decides which notes are reset, which state flags are set
 * and which warnings appear. The caller's notes also remember a load that was short of memory, so
 * that a later call can repeat it.
 */
#include "max/render_frame.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "max/bridge_globals.h"
#include "max/main_plugin/host_simulator.h"
#include "max/render_warnings.h"
#include "maxsdk/core.h"

using CDRUtils::CdrString;

namespace {

constexpr auto kRenderCache = SimulatorCacheInterface::Item::Render;
// Set together whenever the frame's content may differ, be it through new smoothing settings or
// through a load.
constexpr KUtils::Flags<SimulatorState> kReloaded{SimulatorState::FrameChanged, SimulatorState::PreviewStale};

SmoothingRequest readSmoothing(const HostParameters& parameters, TimeValue t)
{
    const auto read = [&](const char* switchName, const char* valuesName) {
        // The three numbers of a group are stored as one color parameter, so red, green and blue
        // are plain values here.
        const Color values = parameters.getColor(valuesName, t);
        return SmoothingRequest::Group{parameters.isOn(switchName, t), {values.r, values.g, values.b}};
    };
    return {.temperature = read("enablesmoothtemp", "smoothtemp"),
            .smoke = read("enablesmoothsmoke", "smoothsmoke"),
            .uvw = read("enablesmoothuvw", "smoothuvw"),
            .fuel = read("enablesmoothfuel", "smoothfuel"),
            .velocity = read("enablesmoothvel", "smoothvel")};
}

CacheLoadResult loadFromCache(HostSimulator& simulator, const SimulatorCacheInterface& cache, TimeValue t)
{
    const HostParameters& parameters = simulator.parameters();
    CacheFrameLoader& loader = simulator.frameLoader;

    FrameRequest request;
    request.blendMode = parameters.getInt("frmblend");
    request.ticksPerFrame = GetTicksPerFrame();
    // Handed over before the load, so that the frame is loaded under the new settings. The state
    // flags are set here because the load itself may report no change.
    if (loader.setSmoothing(readSmoothing(parameters, t), request.blendMode, request.ticksPerFrame))
        simulator.state.set(kReloaded);

    const CachePlaybackParams playback = readPlaybackParams(parameters, t);
    CdrString pattern;
    cache.getCachePath(pattern, kRenderCache);
    // Besides returning the cache time, this writes the loader's two loop fields, so it has to run
    // before loadFrame().
    request.cacheTime = cacheFrameFromTime(t, request.ticksPerFrame, cache.usesInputTiming(kRenderCache), playback,
                                           &loader.loopBlendFraction, &loader.loopPartnerFrame);
    request.pattern = pattern.ptr();
    request.mapping = parameters.getText("usrchmap");
    // The parameter's sense is turned round: 0 demands the exact frame, and other values lift that
    // demand.
    request.exact = !playback.loadNearest;

    CacheLoadResult result;
    loader.loadFrame(result, request);
    return result;
}

/// Keeps the notes by which the caller tells whether what it shows of the frame is out of date.
void recordLoad(HostSimulator& simulator, RenderFrameNotes& notes, CacheLoadCode code, bool hadFrame)
{
    using enum CacheLoadCode;
    // Counts only if there was a frame to lose. Two calls in a row that find no frame leave the
    // notes alone the second time.
    const bool lost = hadFrame && (code == NoFrame || code == Damaged);
    // The two codes for missing particle channels count as a new frame too: they lead to a warning
    // about playback, not to a failed load.
    const bool replaced = code == NewFrame || code == MissingParticleIds || code == MissingParticleAges;
    if (lost || replaced)
        notes.lastShownTime = kNoCacheTime;
    // A failed blend gets a new stamp and the state flags, but `lastShownTime` stays as it is.
    if (replaced || code == BlendFailed) {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        // A stamp rather than a time: the cast keeps 32 bits of the counter, which wrap around, so
        // two stamps can be tested for being different but not for which is later.
        notes.loadTime = int(counter.QuadPart);
        simulator.state.set(kReloaded);
    }
}

void showChoppyParticlesWarning(const HostParameters& parameters, const char* channel, const CdrString& systems)
{
    const CdrString text = CdrString::formatted("The following particle systems must be simulated with an '%s' channel "
                                                "or their playback will be choppy:\n    %s",
                                                channel, systems.ptr());
    showRenderWarning(parameters, text.ptr(), RenderWarning::ChoppyParticles);
}

void showLoadCodeWarning(const HostParameters& parameters, const CacheLoadResult& result)
{
    // For the two particle codes, `message` holds the names of the systems concerned. Codes
    // without a case show nothing here; a failed read is reported by showReadError().
    switch (result.code) {
    case CacheLoadCode::MissingParticleIds:
        return showChoppyParticlesWarning(parameters, "ID", result.message);
    case CacheLoadCode::MissingParticleAges:
        return showChoppyParticlesWarning(parameters, "Age", result.message);
    case CacheLoadCode::MissingVelocity:
        return showRenderWarning(parameters,
                                 "The frame sequence must be simulated with Grid Velocity or playback with Velocity "
                                 "Frame Blend will be choppy!",
                                 RenderWarning::ChoppyVelocityBlend);
    case CacheLoadCode::Damaged:
        return showRenderWarning(parameters,
                                 "The input .ovr file is damaged, incomplete or in unsupported file format!\n"
                                 "If the file was saved by Cindra FX 2.2 or older, please simulate the scene again, "
                                 "but note that the results may differ.",
                                 RenderWarning::DamagedCache);
    default:
        return;
    }
}

void showReadError(const HostParameters& parameters, ImportResult failure)
{
    struct ReadError {
        ImportResult failure;
        RenderWarning id;
        const char* text;
    };
    constexpr ReadError kErrors[] = {
        {ImportResult::F3dUnreadable, RenderWarning::Field3DUnreadable,
         "Field3D cache read failed! If the cache was exported from FumeFX, make sure that it uses gzip compression!"},
        {ImportResult::F3dOutOfMemory, RenderWarning::Field3DOutOfMemory,
         "Field3D cache read failed! Not enough memory!"},
        {ImportResult::VdbOutOfMemory, RenderWarning::OpenVDBOutOfMemory,
         "OpenVDB cache read failed! Not enough memory!"},
        {ImportResult::OvrOutOfMemory, RenderWarning::OvrOutOfMemory, "OVR cache read failed! Not enough memory!"},
    };
    // Each failure has one row, so at most one message appears. A result without a row, such as
    // `Ok`, shows none.
    for (const ReadError& error : kErrors)
        if (error.failure == failure)
            showRenderWarning(parameters, error.text, error.id, CDRUtils::MessageSeverity::Error);
}

void showLoadWarnings(HostSimulator& simulator, const CacheLoadResult& result)
{
    const HostParameters& parameters = simulator.parameters();
    const CacheFrameLoader& loader = simulator.frameLoader;
    showLoadCodeWarning(parameters, result);
    // A new frame leaves no read error to report. With the other codes, `failureCode` tells
    // whether reading was the cause.
    if (result.code != CacheLoadCode::NewFrame)
        showReadError(parameters, loader.failureCode);
    if (loader.currentFrame && loader.currentFrame->flags.has(FrameFlag::Downsampled))
        showRenderWarning(parameters,
                          "The grid size of the imported file is too big and data was downsampled to lower the voxel "
                          "count!\nPlease reduce the number of voxels below 2'147'483'647 if you want to avoid this!",
                          RenderWarning::GridDownsampled, CDRUtils::MessageSeverity::Error);
}

} // namespace

// Only the fixed frame and the animation mode are read at `t`. The other values are read without a
// time.
CachePlaybackParams readPlaybackParams(const HostParameters& parameters, TimeValue t)
{
    return {.playSpeed = parameters.getFloat("play_speed"),
            .inputOffset = parameters.getInt("inpoffset"),
            .playStart = parameters.getInt("playat"),
            .inputLength = parameters.getInt("inplength"),
            .fixedFrame = parameters.getFloat("t2f", t),
            .animationMode = PlaybackMode(parameters.getInt("animmode", t)),
            .loadNearest = parameters.getInt("loadnearest"),
            .loopJoint = parameters.getInt("loopjnt")};
}

CacheLoadResult loadRenderFrame(HostSimulator& simulator, RenderFrameNotes& notes, TimeValue t)
{
    CacheFrameLoader& loader = simulator.frameLoader;
    if (!simulator.renderData || !simulator.renderData->cacheInterface) {
        // The pointer becomes null as well, which is how later steps of a preparation see that
        // there is no frame.
        releaseAndClear(loader.currentFrame);
        loader.failureCode = ImportResult::Ok; // Whatever failed is no longer this simulator's to report.
        return {};
    }

    // Noted before the load, which may drop the frame. recordLoad() needs it to tell a lost frame
    // from one that was never there.
    const bool hadFrame = loader.currentFrame != nullptr;
    // While memory is still short, the loader is left alone, since another try would probably end
    // the same way.
    if (notes.loadedShortOfMemory && !hasMemoryRunOut())
        loader.forget(); // It would keep an incomplete blend, or not try the file again.
    notes.requestedTime = t;
    CacheLoadResult result = loadFromCache(simulator, *simulator.renderData->cacheInterface, t);
    // Kept for the next call, which repeats the load once memory is available again.
    notes.loadedShortOfMemory = hasMemoryRunOut();
    recordLoad(simulator, notes, result.code, hadFrame);

    // Even a frame that was kept: another simulator that shares it may have turned it since.
    const bool yIsUp = simulator.parameters().isOn("ifyz");
    // Comparing first keeps a shared frame from being turned twice: if two simulators both have
    // `ifyz` on, the first one turns it and the second finds it as wanted.
    if (loader.currentFrame && loader.currentFrame->upAxisSwapped != yIsUp)
        loader.currentFrame->swapUpAxis(yIsUp ? 1 : 2);
    // Comes after the axis swap, so that whatever reacts to the change sees the frame in its final
    // orientation. An unchanged frame does not repeat its warnings.
    if (result.code != CacheLoadCode::Unchanged) {
        simulator.onFrameChanged();
        showLoadWarnings(simulator, result);
    }
    return result;
}
