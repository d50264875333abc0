// Building one frame of a particle shader, pass by pass.

#include "cache/frame_data.h"
#include "kutils/scope_exit.h"
#include "max/bridge_globals.h"
#include "max/conversions.h"
#include "max/main_plugin/host_particle_shader.h"
#include "max/mesh_tree.h"
#include "max/node_transform.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_shader_3dsmax.h"
#include "max/render_abort.h"
#include "max/render_queries.h"
#include "max/render_warnings.h"
#include "maxsdk/core.h"
#include "shaders/particles/particle_shader_common.h"

#include <bit>
#include <cstdio>

using CDRUtils::CdrString;
using CDRUtils::logMessage;
using KUtils::ProgressCallback;
using KUtils::Transform;

namespace {

/// The value is the warning's bit in the particle shader's "dontshow" parameter, so saved scenes rely on it.
enum class ParticleWarning : int {
    FoamWithoutLiquid = 1,
    DisplacedPoints = 2,
    NoVelocities = 3,
    NoAges = 4,
};

/// The values of the "moblur" parameter.
enum class BlurChoice : int {
    FromRenderer = 0,
    On = 1,
    Off = 2,
};

/// One step below the nearest float to 0.8. Existing fog is marched with exactly this.
constexpr float kFogStep = std::bit_cast<float>(0x3F4CCCCCu);

/// What may be shown to the user while a frame is built.
struct Feedback {
    bool showProgress = true;
    bool showWarnings = true;
};

// Runs while the builder is being constructed, so the shader is bound to the current renderer
// before build() takes its first step.
Feedback askRenderFlags(IParticleShader3dsMax& shader)
{
    Feedback feedback;
    shader.getRenderFlags(&feedback.showProgress, &feedback.showWarnings);
    return feedback;
}

// Builds one frame and is then thrown away, so both found flags start false each time. The passes
// hand the particles on through common_: collection writes either raw particles or records,
// multiplying and fog work on the raw ones, and the tree is built last. The first step to return
// false ends the build, and buildPerFrameData() then releases the frame data.
class FrameBuilder {
public:
    // The members are references into the host and its shader, which must outlive the builder. The
    // initializers depend on the order in which the members are declared: data_ needs shader_, and
    // time_ and name_ need data_.
    explicit FrameBuilder(HostParticleShader& host)
        : host_(host), parameters_(host.parameters()), shader_(*host.shader), data_(shader_.getData()),
          volume_(*shader_.getVolumeShader()), common_(shader_.getParticleShaderCommon()), time_(data_.time),
          name_(getNodeName(data_.node)), feedback_(askRenderFlags(shader_))
    {}

    /// False when the build was cancelled or ran out of memory.
    bool build(TimeValue t)
    {
        shader_.createFireLightInstance();
        // The blur comes first because updateMesh() reads the shutter offset and length, and the
        // channel warnings read whether blur is on.
        setUpMotionBlur(t);
        placeCutterAndGlass();
        common_.clearParticles();
        // This must precede the collection, since multiplies() decides from cntmul which kind of
        // particles is collected.
        readCollectSettings();

        if (!collectSystems())
            return false;
        // A frame without particles is a success, and common_ stays as clearParticles() left it.
        if (!foundParticles_)
            return true;
        // Only after all systems have been read is it known whether one of them was foam.
        warnAboutLiquid();
        // Multiplying goes before the fog, which is built from the multiplied raw particles.
        if ((multiplies() && !multiply()) || (isFog() && !buildFog()))
            return false;
        // Nothing below reads the raw particles: they are in the records or in the fog by now, so
        // they are dropped before the tree is built.
        common_.raw = {};
        // Stopping here also counts as success, so the caller does not release the frame data.
        if (readHostGlobalsFlag(getHostGlobals().flags))
            return true;

        // Fog needs only its bounds. The other modes optimize sizes before the tree, so that the
        // tree is built over the final particles.
        if (isFog())
            shader_.computeBBox();
        else if (!optimize() || !buildTree())
            return false;
        logMessage("#~buildPerFrameData %s ^^^^^^^^^\n", name_.ptr());
        return true;
    }

private:
    ParticleMode mode() const { return common_.settings.mode; }
    bool isFog() const { return mode() == ParticleMode::Fog; }
    bool multiplies() const { return data_.collectSettings.cntmul > 1.0f; }

    // Converts the shutter from ticks to frames, with the offset measured from `t` to the middle
    // of the interval. With 160 ticks per frame, `t` at 1600 and a shutter from 1600 to 1680, the
    // offset is 40 / 160 = 0.25 and the length 80 / 160 = 0.5.
    void setUpMotionBlur(TimeValue t)
    {
        MotionBlurSettings blur;
        blur.on = shader_.acquireMotionBlurSettings(t, data_.node, data_.motionBlurOverride.get(), blur.start, blur.end,
                                                    blur.velocityElement);
        const auto choice = BlurChoice(parameters_.getInt("moblur"));
        const double ticksPerFrame = GetTicksPerFrame();

        VolumeShaderParams& params = volume_.params;
        // Added to the flag rather than assigned, so that a wish for velocities made earlier is
        // kept.
        volume_.velocityWanted |= blur.velocityElement;
        params.shutterOffset = float((0.5 * (double(blur.start) + blur.end) - t) / ticksPerFrame);
        params.shutterLength = float((double(blur.end) - blur.start) / ticksPerFrame);
        params.velocityScale = parameters_.getFloat("velmult", time_);
        // Only 0 follows the renderer and only 1 forces blur on; every other value of the
        // parameter turns it off.
        params.motionBlur = choice == BlurChoice::FromRenderer ? blur.on : choice == BlurChoice::On;
        // The flag is left alone when the renderer decides. Under Krael, On sets it only if the
        // renderer's own blur is off; On with that blur running clears it, and so does Off. Under
        // another renderer both On and Off set it.
        if (choice != BlurChoice::FromRenderer)
            common_.settings.flags.set(ParticleFlag::RandomTime,
                                       !isKraelCurrentRenderer() || (params.motionBlur && !blur.on));
    }

    /// Brings a referenced mesh up to date, and answers its object to world at shutter open and close.
    std::array<Transform, 2> updateMesh(int reference) const
    {
        // Call this only for a reference that is set: both callers test the matching tree first.
        auto& tree = static_cast<MeshTreeMax&>(*host_.object().GetReference(reference));
        tree.Update(time_);
        auto* node = static_cast<INode*>(tree.GetReference(0));

        const auto ticksPerFrame = float(GetTicksPerFrame());
        // Turns the frame units back into ticks. With time_ at 1600, 160 ticks per frame, offset
        // 0.25 and length 0.5, the center is 1640 and the two sides are 1600 and 1680. A mesh
        // without a node gets the identity for both.
        const TimeValue center = KUtils::saturatingCast(double(ticksPerFrame * volume_.params.shutterOffset) + time_);
        const auto at = [&](float side) {
            const TimeValue t =
                KUtils::saturatingCast(center + double(side * volume_.params.shutterLength * ticksPerFrame));
            return node ? toTransform(getRenderObjectTM(*node, t)) : Transform::identity();
        };
        return {at(-0.5f), at(0.5f)};
    }

    void placeCutterAndGlass()
    {
        if (volume_.gizmoTree) {
            logMessage("[INFO] Setting Particle Shader Cutter\n");
            const auto [open, close] = updateMesh(HostParticleShader::kCutterReference);
            volume_.setGizmoTransforms(open, close);
        }
        // The glass keeps world to object, so its transforms are inverted here, while the cutter
        // is given object to world.
        if (common_.glassTree) {
            logMessage("[INFO] Setting Particle Shader Glass\n");
            const auto [open, close] = updateMesh(HostParticleShader::kGlassReference);
            common_.glassTransforms = {inverse(open), inverse(close)};
        }
    }

    void readCollectSettings()
    {
        const auto number = [&](const char* name) { return parameters_.getFloat(name, time_); };
        // Limits a value to the range from 0 to `high`: a ptAlpha of 1.7 becomes 1, and one of
        // -0.2 becomes 0.
        const auto upTo = [&](const char* name, float high) { return KUtils::clampSafe(number(name), 0.0f, high); };

        // The collection jobs get these through collectSystem(). "ignoresize" counts in Points
        // mode only, so a tick left on in another mode has no effect.
        data_.collectSettings = {.cntmul = number("cntmul"),
                                 .vertoffs = number("vertoffs"),
                                 .szmul = number("szmul"),
                                 .szadd = number("szadd"),
                                 .szmul_pa = parameters_.isOn("szmul_pa"),
                                 .ignoresize = mode() == ParticleMode::Points && parameters_.isOn("ignoresize"),
                                 .szvar = number("szvar"),
                                 .szdist = number("szdist"),
                                 .szlimit = number("szlimit"),
                                 .pvar = number("pvar"),
                                 .mbstep = number("mbstep"),
                                 .mblimit = parameters_.getInt("mblimit", time_)};

        ParticleSettings& settings = common_.settings;
        settings.cntmul_inc_meth = parameters_.isOn("cntmul_inc_meth", time_);
        settings.cntmul_inc_nbrs = parameters_.getInt("cntmul_inc_nbrs", time_);
        settings.ptAlpha = upTo("ptAlpha", 1.0f);
        settings.ptSize = upTo("ptSize", KUtils::kLargeFloat);
        settings.ptShadStren = upTo("ptShadStren", KUtils::kLargeFloat);
        settings.ptSizeExtra = upTo("ptSizeExtra", KUtils::kLargeFloat);
    }

    /// Runs `pass(progress)` under a caption. False when it was cancelled, or when memory ran out to do `task`.
    template <typename Pass>
    bool runPass(const char* caption, long long total, const char* task, Pass pass)
    {
        // Without permission to show progress the pointer is null. Each pass must accept that, and
        // such a pass cannot be cancelled from here.
        ProgressCallback* progress = feedback_.showProgress ? volume_.beginProgress() : nullptr;
        if (progress) {
            volume_.setProgressText(CdrString::formatted("%s: %s", name_.ptr(), caption).ptr());
            progress->setTotal(int(total));
        }
        pass(progress);
        // The progress is ended before the outcome is examined, so a cancelled or failed pass ends
        // it too.
        if (progress)
            volume_.endProgress();

        // Cancelling is checked first, so that a pass the user stopped is never logged as a memory
        // shortage.
        if (isCancelled(progress))
            return false;
        if (common_.abortFlag) {
            KUtils::noteMemoryShortage(); // A count beyond all reason never gets as far as the heap.
            // On the stack, as the heap may have nothing left for it.
            char message[160];
            // The longest task text, the one for optimizing, makes a message of 117 characters,
            // which fits. A longer one would be cut off at the buffer's end.
            std::snprintf(message, sizeof message,
                          "Not enough memory to %s Cindra FX particles! The particles will not be rendered.", task);
            shader_.printToRenderLog(message);
            requestRenderAbort(message); // The frame would pass for a good one.
        }
        return !common_.abortFlag;
    }

    static bool isCancelled(ProgressCallback* progress)
    {
        // Finding a cancellation also aborts the whole render, so this is more than a query. A
        // null callback means not cancelled.
        const bool cancelled = progress && progress->isAborted();
        if (cancelled)
            requestRenderAbort();
        return cancelled;
    }

    void runCollection(CollectPass pass, int count, int threads, ProgressCallback* progress)
    {
        common_.initThreads(threads);
        common_.splitWork(count);
        common_.run(int(pass), progress);
    }

    // Systems are read one at a time, because the jobs find their source in the host's single
    // currentReader.
    bool collectSystems()
    {
        for (int i = 0; i < parameters_.getNodeCount("part_systems"); ++i) {
            // Set up before the reader exists, and captures by reference, so it deletes whatever
            // currentReader holds at the end of the round, also on the early return.
            const KUtils::ScopeExit deleteReader([&] { CDRUtils::deleteAndNull(host_.currentReader); });
            HostParticleSystem* reader = host_.createReader(parameters_.getNode("part_systems", time_, i));
            host_.currentReader = reader;
            // A system without a valid reader is skipped and does not fail the build.
            if (reader && reader->isValid() && !collect(*reader))
                return false;
        }
        return true;
    }

    bool collect(HostParticleSystem& reader)
    {
        CdrString systemName;
        reader.getName(systemName);
        // One system with "Foam" in its name is enough. This is noted before the count is known,
        // so an empty foam system counts as well.
        foundFoam_ |= systemName.find("Foam") >= 0;

        bool singleThread = false;
        const int count = reader.getCollectCount(host_.readerOwner, time_, HostParticleSystem::kPlainCount,
                                                 singleThread, host_.particleIndices);
        // An empty system leaves foundParticles_ as it was, so build() can stop early when none of
        // them has particles.
        if (count <= 0) {
            logMessage("[INFO] Skipping empty particle system %s\n", systemName.ptr());
            return true;
        }
        foundParticles_ = true;

        reader.beginCollect();
        // Runs on cancelling too, and before collectSystems() deletes the reader, since this scope
        // ends first.
        const KUtils::ScopeExit endCollect([&] { reader.endCollect(); });
        warnAboutChannels(reader, systemName);
        logMessage("[INFO] Particles to collect: %d\n", count);
        // Fog and multiplying need raw particles; otherwise the records are written directly and
        // the second transfer is saved. In Points mode a cntmul of 1 goes straight to records,
        // while 3 goes through the raw ones.
        return runPass("Collecting Particles", count, "collect the", [&](ProgressCallback* progress) {
            runCollection(isFog() || multiplies() ? CollectPass::SystemToRaw : CollectPass::SystemToRecords, count,
                          singleThread ? 1 : CDRUtils::CdrParallel::kDefaultThreadCount, progress);
        });
    }

    // Adds the extra particles to the raw ones, then gathers the result into records. Fog stops
    // after the first pass because it reads the raw particles itself.
    bool multiply()
    {
        // Shared by both passes: the first one sets it and the second splits its work by it, so
        // they cannot change places.
        int count = 0;
        const auto addParticles = [&](ProgressCallback* progress) {
            count = common_.multiplyCount(data_.collectSettings.cntmul, progress);
        };
        const auto transfer = [&](ProgressCallback* progress) {
            runCollection(CollectPass::RawToRecords, count, CDRUtils::CdrParallel::kDefaultThreadCount, progress);
        };
        if (!runPass("Multiplying particle count", common_.raw.count(), "multiply the count of", addParticles))
            return false;
        return isFog() || count == 0 ||
               runPass("Transferring Multiplied Particles", count, "gather the multiplied", transfer);
    }

    bool buildFog()
    {
        // Success without a grid, as there is nothing to fill it with.
        if (common_.raw.count() == 0)
            return true;
        common_.setupFogGrid(parameters_.getFloat("fogres", time_), kFogStep);
        // Taken from volume_ only after the grid has been set up, because in this mode the maps
        // are sampled in the fog's grid.
        setMapSpace(volume_.getObjectTransform(0.0f), Transform::identity(), volume_.gridBox);

        ProgressCallback* progress = feedback_.showProgress ? data_.progress.getCallback() : nullptr;
        // Clears an abort left from earlier use of this callback, which isCancelled() below would
        // otherwise take for a new one.
        if (progress)
            progress->setAbort(false);
        // The two factors multiply, so 2 and 0.5 give a density of 1, and a zero in either gives
        // no density.
        const float density = parameters_.getFloat("fogmult", time_) * parameters_.getFloat("fogmult_legacy", time_);
        // A failure here only tells the user. Whether the build goes on depends on cancelling and
        // the abort flag alone.
        if (!common_.buildFog(name_.ptr(), density, progress, feedback_.showProgress))
            CDRUtils::showMessageBox(
                "Could not allocate enough memory for the Particle Shader Fog! It will be disabled "
                "for this render!\nPlease increase the Fog Voxel Size and try again.",
                CDRUtils::MessageSeverity::Error);
        return !isCancelled(progress) && !common_.abortFlag;
    }

    bool optimize()
    {
        // Modes without spheres, and shaders with "optimize" off, answer true without running the
        // pass.
        return !isSphereMode(mode()) || !parameters_.isOn("optimize") ||
               runPass("Optimizing Particle Congestion", common_.particles.count(),
                       "optimize the particle congestion of the",
                       [&](ProgressCallback* progress) { common_.optimizeSizes(progress); });
    }

    /// The transforms are set before the abort is looked at, so that the main plug-in finds them up to date either way.
    bool buildTree()
    {
        // With a liquid that has frame data, maps are sampled in the liquid's grid, in a box that
        // reaches up to its resolution: (100, 80, 60) for a grid of 100 by 80 by 60 cells.
        // Otherwise they are sampled in the world, with the volume's own box.
        const auto buildAndPlace = [&](ProgressCallback*) {
            common_.buildParticleTree();
            shader_.updateTransforms();
            if (const auto& [liquid, frame] = common_.liquid; liquid && frame)
                setMapSpace(liquid->getObjectTransform(0.0f), inverse(frame->gridTransform),
                            {{}, frame->resolution.toVector()});
            else
                setMapSpace(Transform::identity(), Transform::identity(), volume_.gridBox);
        };
        if (!runPass("Building Tree", CDRUtils::CdrKDTree::kProgressScale, "prepare the", buildAndPlace))
            return false;
        // Other modes leave the depth setting as it was.
        if (mode() == ParticleMode::Points)
            shader_.checkCameraType();
        return true;
    }

    // SampleTexture() reads these three fields during shading, so they must be complete before
    // rendering starts.
    void setMapSpace(const Transform& toWorld, const Transform& toObject, const KUtils::Box& box)
    {
        data_.mapToWorld = toMatrix3(toWorld);
        data_.mapToObject = toMatrix3(toObject);
        data_.mapBox = {toPoint3(box.pmin), toPoint3(box.pmax)};
    }

    void showParticleRenderWarning(ParticleWarning id, const char* text) const
    {
        const HostParameters::MuteBits bits = parameters_.getMuteBits();
        if (feedback_.showWarnings)
            CDRUtils::showMutableMessage(text, bits.block, bits.id, int(id), CDRUtils::MessageSeverity::Warning);
    }

    void warnAboutChannels(const HostParticleSystem& reader, const CdrString& systemName) const
    {
        const auto warn = [&](ParticleWarning id, const char* channel, const char* consequence) {
            showParticleRenderWarning(
                id, CdrString::formatted("%s: The particle system %s has no %s channel, so %s.\nPlease enable its "
                                         "export from the Output rollout and simulate again before rendering.",
                                         name_.ptr(), systemName.ptr(), channel, consequence)
                        .ptr());
        };
        // A missing channel is reported only when a setting depends on it: velocities for motion
        // blur, ages for sizes that follow age.
        if (volume_.params.motionBlur && !reader.hasVelocities())
            warn(ParticleWarning::NoVelocities, "Velocity", "it will render without motion blur");
        if (data_.collectSettings.szmul_pa && !reader.hasAges())
            warn(ParticleWarning::NoAges, "Age", "its sizes will not change with age");
    }

    void warnAboutLiquid() const
    {
        // The two warnings exclude each other, as one needs foam among the systems and the other
        // needs none.
        const bool hasLiquid = common_.liquid.volume != nullptr;
        if (foundFoam_ && !hasLiquid && volume_.flags.has(VolumeFlag::Atmospheric))
            showParticleRenderWarning(ParticleWarning::FoamWithoutLiquid,
                                      "Rendering foam with no Liquid Simulator specified will have no proper color "
                                      "tint, in case of colored liquid.\n"
                                      "Please connect a Liquid Simulator in the Particle Shader.");
        if (!foundFoam_ && hasLiquid && host_.displaces && mode() == ParticleMode::Points)
            showParticleRenderWarning(ParticleWarning::DisplacedPoints,
                                      "Rendering mist/splash in point mode with Liquid Simulator specified will "
                                      "consume additional memory for the displacement. You may disable the Liquid "
                                      "Simulator option to prevent this.");
    }

    HostParticleShader& host_;
    const HostParameters& parameters_;
    IParticleShader3dsMax& shader_;
    ParticleShaderMaxData& data_;
    VolumeShader& volume_;
    ParticleShaderCommon& common_;
    const TimeValue time_; ///< Of the preparation.
    const CdrString name_;
    const Feedback feedback_;
    bool foundParticles_ = false;
    bool foundFoam_ = false;
};

} // namespace

void buildPerFrameData(HostParticleShader& host, TimeValue t)
{
    // Held for the whole build, as the current reader and the particle indices live in the host
    // and not in the builder.
    const KUtils::ScopedCriticalSection lock(getParticlePreparationLock());
    if (!host.shader->getData().node || !host.rendering)
        return;
    // Releasing on failure keeps a half-built frame from being rendered.
    if (!FrameBuilder(host).build(t))
        host.shader->releaseFrameData();
    // Also called after a successful build, so a shortage noted along the way still ends the
    // render.
    abortRenderIfMemoryRanOut();
}
