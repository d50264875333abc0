#include "host/cli/empty_volumes.h"

#include "cache/frame_data.h"
#include "max/volume_sources.h"

#include <array>
#include <vector>

namespace Cli {
namespace {

using namespace GridChannels;

/// What each value of "fire_opacity_mode" asks of the smoke.
constexpr int kFireWhereSmokeIs = 0;

std::string channelName(int channel)
{
    switch (channel) {
    case ChT:
        return "temperature or liquid";
    case ChSmoke:
        return "smoke";
    case ChSpeed:
        return "speed";
    case ChVelX:
    case ChVelY:
    case ChVelZ:
        return "velocity";
    case ChRed:
    case ChGreen:
    case ChBlue:
        return "colour";
    case ChFuel:
        return "fuel";
    case ChVisc:
        return "viscosity";
    default: {
        const std::string name = channel > ChNone && channel < kCount ? gridChannelNames[size_t(channel)] : "";
        return name.empty() ? "channel " + std::to_string(channel) : name.substr(0, name.find("_cdr"));
    }
    }
}

/// The channels of a frame, and which of them hold something other than zeros.
class CacheContents {
public:
    explicit CacheContents(CindraFrameData& frame) : frame_(frame) {}

    bool shows(int channel) const
    {
        float range[2] = {}; // The lowest value and the extent above it.
        return channel > ChNone && channel < kCount && frame_.hasGridChannel(channel) &&
               frame_.getChannelRange(channel, range) && (range[0] != 0.0f || range[1] != 0.0f);
    }

    bool showsColor() const { return shows(ChRed) || shows(ChGreen) || shows(ChBlue); }

    /// "temperature or liquid (float) and smoke (float), both empty", or "colour (vector)".
    std::string describe() const
    {
        std::vector<std::string> held, empty;
        for (int channel = ChT; channel < kCount; ++channel) {
            const bool isVector = isColor(channel) || (channel >= ChVelX && channel <= ChVelZ);
            const std::string name = channelName(channel) + (isVector ? " (vector)" : " (float)");
            if (!frame_.hasGridChannel(channel) || contains(held, name) || contains(empty, name))
                continue;
            (shows(channel) || (isColor(channel) && showsColor()) ? held : empty).push_back(name);
        }
        if (held.empty() && empty.empty())
            return "no float or vector grid";
        std::string text = join(held);
        if (!empty.empty())
            text += (text.empty() ? "" : "; ") + join(empty) +
                    (empty.size() == 1   ? ", empty"
                     : empty.size() == 2 ? ", both empty"
                                         : ", all empty");
        return text;
    }

private:
    static bool contains(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    static std::string join(const std::vector<std::string>& names)
    {
        std::string text;
        for (size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        return text;
    }

    CindraFrameData& frame_;
};

} // namespace

std::string describeCacheContents(CindraFrameData& frame)
{
    return CacheContents(frame).describe();
}

std::optional<std::string> describeEmptyVolume(MainPlugin::Simulator& simulator, const std::string& name)
{
    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    const RenderMode mode = simulator.renderMode();
    if (!frame || mode > RenderMode::Isosurface)
        return std::nullopt; // Meshes are drawn by the main plug-in, not here.
    const CacheContents cache(*frame);
    const VolumeSources sources(simulator.parameters());
    const std::string holds = "; the cache holds " + cache.describe();

    if (!isVolumetricMode(mode)) {
        if (sources.surface == VolumeSources::kOff || cache.shows(sources.surface) || frame->hasFailedChannel())
            return std::nullopt;
        return name + ": adds nothing to the picture: its surface comes from " + channelName(sources.surface) +
               " (sarg " + std::to_string(sources.surface) + ")" + holds;
    }

    const int opacity = sources.transparencyChannel();
    const bool opacityShows = opacity == ChNone || cache.shows(opacity);
    const int emission = sources.emissionChannel();
    const bool emissionShows =
        sources.emission == VolumeSources::kTexture ||
        (sources.emission == VolumeSources::kEmissionFromColor ? cache.showsColor() : cache.shows(emission));
    const bool fireShowsAlone = simulator.parameters().getInt("fire_opacity_mode") != kFireWhereSmokeIs;
    // A channel that does not decode looks empty here; the render says what is wrong with it.
    if (opacityShows || (emissionShows && fireShowsAlone) || frame->hasFailedChannel())
        return std::nullopt;

    std::string uses =
        "its opacity comes from " + channelName(opacity) + " (targ " + std::to_string(sources.transparency) + ")";
    if (sources.emission != VolumeSources::kOff)
        uses +=
            ", its fire from " +
            (sources.emission == VolumeSources::kEmissionFromColor ? std::string("colour") : channelName(emission)) +
            " (earg " + std::to_string(sources.emission) + ")" +
            (emissionShows ? ", which shows only where there is smoke (fire_opacity_mode 0)" : "");
    return name + ": adds nothing to the picture: " + uses + holds;
}

} // namespace Cli
