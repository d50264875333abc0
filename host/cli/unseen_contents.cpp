/*
 * Explains why a picture may come out black or lack its particles, by looking at the render job
 * and the frames now loaded. A scene counts as lit by a light, by its background or by a glowing
 * simulator, and the costly look into the caches comes last. Both checks return no text when there
 * is nothing to report.
 */
#include "host/cli/unseen_contents.h"

#include "cache/frame_data.h"
#include "max/volume_sources.h"

#include <algorithm>

namespace Cli {
namespace {

bool holdsValues(CindraFrameData& frame, int channel)
{
    float range[2] = {}; // The lowest value and the extent above it.
    // The index is checked before the frame sees it. A channel that is 5 everywhere gives {5, 0}
    // and counts; one that is 0 everywhere gives {0, 0} and does not.
    return channel > GridChannels::ChNone && channel < GridChannels::kCount && frame.hasGridChannel(channel) &&
           frame.getChannelRange(channel, range) && (range[0] != 0.0f || range[1] != 0.0f);
}

/// Fire, or colour taken as light, lights the scene whatever its lights.
bool glows(MainPlugin::Simulator* simulatorPointer)
{
    MainPlugin::Simulator& simulator = *simulatorPointer;
    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    const VolumeSources sources(simulator.parameters());
    if (!frame || !isVolumetricMode(simulator.renderMode()) || sources.emission == VolumeSources::kOff)
        return false;
    if (sources.emission == VolumeSources::kTexture)
        return true; // A texture is not judged by the cache.
    if (sources.emission == VolumeSources::kEmissionFromColor)
        return holdsValues(*frame, GridChannels::ChRed) || holdsValues(*frame, GridChannels::ChGreen) ||
               holdsValues(*frame, GridChannels::ChBlue);
    return holdsValues(*frame, sources.emissionChannel());
}

} // namespace

std::optional<std::string> describeUnlitScene(const Krender::RenderJob& job,
                                              std::span<MainPlugin::Simulator* const> simulators)
{
    // The background needs at least one bounce to light anything: [0.02, 0.025, 0.035] with
    // `giBounces` 0 does not count.
    const bool backgroundLights = job.giBounces > 0 && job.background.sum() > 0.0f;
    if (!job.lights.empty() || backgroundLights || std::ranges::any_of(simulators, glows))
        return std::nullopt;
    return "the scene has no [[light]] and nothing in it glows, so all but the background renders black";
}

std::optional<std::string> describeMissingParticles(MainPlugin::ParticleShader& shader, const std::string& name)
{
    if (shader.particleCount() > 0)
        return std::nullopt;
    return name + ": adds nothing to the picture: its particle systems hold no particles at this frame";
}

} // namespace Cli
