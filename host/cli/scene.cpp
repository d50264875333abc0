/*
 * Turns a scene file into plug-in objects and renders them at a chosen time. The constructor
 * creates the objects and sets their parameters; seek then fixes the time, keys the motions, loads
 * the caches and may fit the camera; render comes after that and uses the same job. The functions
 * that return text describe what would make a picture empty, black or the same in every frame, and
 * they leave it to the caller to print it.
 */
#include "host/cli/scene.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "cdrutils/frame_pattern.h"
#include "host/cli/empty_volumes.h"
#include "host/cli/job_reader.h"
#include "host/cli/unseen_contents.h"
#include "max/conversions.h"
#include "maxsdk/core.h"

namespace Cli {

// The job is read from file_.root, so file_ must be initialised before job_.
Scene::Scene(SceneFile file, const MainPlugin::PluginOptions& options)
    : file_(std::move(file)), job_(readJob(file_.root)), plugin_(options)
{
    Krender::installRenderer();
    Value& root = file_.root;
    for (Value* texture : root.list("texture"))
        addTexture(*texture);
    for (Value* mesh : root.list("mesh"))
        addMesh(*mesh);
    for (Value* simulator : root.list("simulator"))
        addSimulator(*simulator);
    for (Value* particles : root.list("particles"))
        addParticles(*particles);

    // Last, because a parameter may name any node.
    for (const auto& [parameters, table, ranges] : parameterTables_)
        setParameters(*parameters, *table, ranges);
    if (Value* volumes = root.find("volumes"))
        setParameters(plugin_.renderSettings(), *volumes, renderSettingRanges());
    // Is given no list of valid keys, so it must stay behind everything that asks the tables for
    // theirs.
    root.rejectUnknownKeys();
}

// At 160 ticks per frame, frame 2.5 becomes tick 400. The time must be set before the caches load,
// since they load for it.
void Scene::seek(double frame)
{
    const double ticks = GetTicksPerFrame();
    job_.time = KUtils::saturatingCast<TimeValue>(std::round(frame * ticks));

    // Two keys that enclose the shutter make the motion exact within it.
    const double reach = std::abs(job_.shutterCenter) + job_.shutterDuration + 1.0;
    // With a shutter of 0.5 centred on 0 the reach is 1.5, so frame 10 gets keys at 8.5 and 11.5.
    for (const Motion& motion : motions_)
        for (const double key : {frame - reach, frame + reach}) {
            // The offset below is computed from this whole tick rather than from the key, so that
            // place and time agree after rounding. Velocity is per frame and counts from frame 0,
            // where the node stands at its placement.
            const TimeValue t = KUtils::saturatingCast<TimeValue>(key * ticks);
            motion.node->SetNodeTM(t, motion.placement * TransMatrix(motion.velocity * float(t / ticks)));
        }

    // A failure is reported again through the scene entry that named the cache, so the user sees
    // which one it was.
    for (const CacheInput& cache : caches_) {
        try {
            cache.load(job_.time);
        } catch (const std::runtime_error& error) {
            cache.key->fail(error.what());
        }
    }
    // Needs the bounds of loaded caches, so it cannot run earlier.
    if (file_.frameContents)
        frameContents();
}

Krender::RenderStatus Scene::render(Krender::FrameBuffer& frameBuffer, Krender::RenderMonitor& monitor)
{
    const Krender::RenderStatus status = Krender::render(job_, frameBuffer, monitor);

    // The bridge renders on without such a channel, which would pass for a good picture.
    for (CindraFrameData* frame : *getFrameDataArray())
        if (frame->hasFailedChannel())
            throw SceneError(std::string(frame->path.ptr()) + ": a channel of the cache file cannot be decoded");
    return status;
}

// The simulators, their names and their chosen sources are parallel lists and must stay in step.
// One simulator can yield two lines.
std::vector<std::string> Scene::emptyVolumes()
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < simulators_.size(); ++i) {
        for (std::optional<std::string> line :
             {describeMissingGrids(*simulators_[i], simulatorNames_[i]),
              describeEmptyVolume(*simulators_[i], simulatorNames_[i], chosenSources_[i])})
            if (line)
                lines.push_back(std::move(*line));
    }
    return lines;
}

std::vector<std::string> Scene::stillCaches() const
{
    std::vector<std::string> names;
    for (const CacheInput& cache : caches_)
        if (!CDRUtils::hasFramePlaceholder(cache.key->asText().c_str()))
            names.push_back(cache.key->asText());
    return names;
}

std::vector<std::string> Scene::unseenContents()
{
    std::vector<std::string> lines;
    if (std::optional<std::string> line = describeUnlitScene(job_, simulators_))
        lines.push_back(std::move(*line));
    for (const auto& [shader, name] : particleShaders_)
        if (std::optional<std::string> line = describeMissingParticles(*shader, name))
            lines.push_back(std::move(*line));
    return lines;
}

// Moves the camera along its existing line of sight until the simulators' joint bounds fill the
// view. Needs at least one cache once the bounds are not empty.
void Scene::frameContents()
{
    KUtils::Box bounds = KUtils::Box::empty();
    for (MainPlugin::Simulator* simulator : simulators_)
        bounds += simulator->objectBounds();
    if (bounds.isEmpty())
        return;
    // Bounds without any extent mean that there is nothing to frame, and the distance below would
    // come out as zero.
    if (const Value& cache = *caches_.front().key; bounds.size().length() == 0.0f) {
        MainPlugin::Simulator& simulator = *simulators_.front();
        const std::optional<std::string> missing = describeMissingGrids(simulator, "");
        cache.fail(missing ? *missing
                           : cache.asText() + ": holds no grid that can be rendered; it holds " +
                                 describeCacheContents(simulator));
    }

    Krender::Camera& camera = job_.camera;
    // Dividing by 360 rather than 180 gives half the angle in radians: a field of view of 90 makes
    // this 1.
    const float halfWidth = std::tan(camera.fieldOfView * KUtils::kPi / 360.0f);
    // The field of view spans the width, so a wide picture is limited by its height: 640 by 480
    // gives 0.75 of the half width.
    const float halfSide = halfWidth * std::min(1.0f, float(job_.height) / float(job_.width));
    // Must be taken before lookAt changes, or the viewing direction would be lost.
    const KUtils::Vector back = normalize(camera.position - camera.lookAt);
    camera.lookAt = bounds.center();
    // Half the diagonal then matches the shorter half side at the centre's depth: a diagonal of 10
    // and a half side of 0.75 give a distance of about 6.67.
    camera.position = camera.lookAt + back * (0.5f * bounds.size().length() / halfSide);
}

} // namespace Cli
