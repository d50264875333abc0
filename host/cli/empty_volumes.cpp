#include "host/cli/empty_volumes.h"

#include "cache/frame_data.h"
#include "host/cli/file_grids.h"
#include "host/cli/files.h"
#include "max/volume_sources.h"

#include <algorithm>
#include <array>
#include <filesystem>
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
///
/// Only a channel that the render reads anyway is decoded to find out: the others are judged by the range that the
/// file states, or by their values once decoded. A grid decoded for a check alone would stay for the render's life.
class CacheContents {
public:
    explicit CacheContents(CindraFrameData& frame) : frame_(frame) {}

    /// For a channel that the render reads.
    bool shows(int channel) const
    {
        float range[2] = {}; // The lowest value and the extent above it.
        return channel > ChNone && channel < kCount && frame_.hasGridChannel(channel) &&
               frame_.getChannelRange(channel, range) && (range[0] != 0.0f || range[1] != 0.0f);
    }

    bool showsColor() const { return shows(ChRed) || shows(ChGreen) || shows(ChBlue); }

    /// Without decoding: nothing when neither the file nor decoded values tell.
    std::optional<bool> holdsValues(int channel) const
    {
        const CindraFrameData::ChannelHandle& handle = frame_.channels[size_t(channel)];
        if (handle.valid)
            return shows(channel);
        if (handle.min > handle.max)
            return std::nullopt;
        return handle.min != 0.0f || handle.max != 0.0f;
    }

    /// "temperature or liquid (float) and smoke (float), both empty", or "colour (vector)".
    std::string describe() const
    {
        std::vector<std::string> held, empty;
        for (int channel = ChT; channel < kCount; ++channel) {
            const bool isVector = isColor(channel) || (channel >= ChVelX && channel <= ChVelZ);
            const std::string name = channelName(channel) + (isVector ? " (vector)" : " (float)");
            if (!frame_.hasStoredChannel(channel) || contains(held, name) || contains(empty, name))
                continue;
            const std::optional<bool> values = holdsValues(channel);
            (!values || *values || (isColor(channel) && holdsColor()) ? held : empty).push_back(name);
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
    bool holdsColor() const
    {
        return std::ranges::any_of(std::array{ChRed, ChGreen, ChBlue},
                                   [&](int channel) { return holdsValues(channel).value_or(true); });
    }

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

std::string mappingOf(MainPlugin::Simulator& simulator)
{
    const char* mapping = simulator.parameters().getText("usrchmap");
    return mapping ? mapping : "";
}

/// From the current folder when the file lies within it, as a user would give it there.
std::string shownPath(const char* path)
{
    std::error_code failure;
    const std::filesystem::path here = std::filesystem::current_path(failure);
    const std::filesystem::path within = toPath(path).lexically_relative(here);
    const bool isWithin = !failure && !within.empty() && *within.begin() != "..";
    return isWithin && toPath(path).is_absolute() ? toText(within) : path;
}

/// "density (float), heat (float, unused) and Cd (vector, empty, unused)". A grid counts as empty when the file says
/// so, or when every channel that it fills holds only zeros.
std::string describeGrids(const std::vector<FileGrid>& grids, const CacheContents& cache)
{
    if (grids.empty())
        return "no float or vector grid";
    std::string text;
    for (size_t i = 0; i < grids.size(); ++i) {
        const FileGrid& grid = grids[i];
        const bool isEmpty =
            grid.isEmpty || (!grid.channels.empty() && std::ranges::all_of(grid.channels, [&](int channel) {
                return channel > ChNone && channel < kCount && cache.holdsValues(channel) == false;
            }));
        text += (i == 0                  ? ""
                 : i + 1 == grids.size() ? " and "
                                         : ", ") +
                grid.name + " (" + (grid.isVector ? "vector" : "float") + (isEmpty ? ", empty" : "") +
                (grid.channels.empty() ? ", unused" : "") + ")";
    }
    return text;
}

/// The file of the frame that a simulator shows, and what it holds. A reader library knows the grids that the channel
/// mapping leaves unused too.
struct CacheFile {
    std::string path; ///< As shown.
    std::string contents;
    std::vector<std::string> missing;

    CacheFile(MainPlugin::Simulator& simulator, CindraFrameData& frame) : path(shownPath(frame.path.ptr()))
    {
        if (const std::optional<FileGrids> file = describeFileGrids(frame.path.ptr(), mappingOf(simulator))) {
            contents = describeGrids(file->grids, CacheContents(frame));
            missing = file->missing;
        } else {
            contents = CacheContents(frame).describe();
        }
    }

    /// "; caches/fire_0000.ovr holds smoke (float)", or with `subject` alone (the file) "; it holds smoke (float)".
    std::string holds(const std::string& subject) const
    {
        return "; " + (subject.empty() ? std::string("it") : path) + " holds " + contents;
    }
};

std::string subjectOf(const std::string& subject, const CacheFile& file)
{
    return subject.empty() ? file.path : subject;
}

} // namespace

std::string describeCacheContents(MainPlugin::Simulator& simulator)
{
    return CacheFile(simulator, *simulator.frameLoader.currentFrame).contents;
}

std::optional<std::string> describeMissingGrids(MainPlugin::Simulator& simulator, const std::string& subject)
{
    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    if (!frame || mappingOf(simulator).empty()) // Without a mapping, every channel looks for its own grids.
        return std::nullopt;
    const CacheFile file(simulator, *frame);
    if (file.missing.empty())
        return std::nullopt;
    std::string names;
    for (size_t i = 0; i < file.missing.size(); ++i)
        names += (i == 0 ? "\"" : i + 1 == file.missing.size() ? " and \"" : ", \"") + file.missing[i] + '"';
    return subjectOf(subject, file) + ": usrchmap names " + names + ", which " +
           (subject.empty() ? std::string("the file") : file.path) + " lacks; it holds " + file.contents;
}

namespace {

/// A parameter that draws part of the volume from the cache.
struct Source {
    const char* key;
    int value;
    const char* part;
    int channel;    ///< ChNone when it takes nothing from the cache.
    bool fromColor; ///< From the three colour channels instead.
};

/// "its fire comes from fuel (earg 10)"; after the first of a list, "its fire from fuel (earg 10)".
std::string describeSource(const Source& source, bool first = true)
{
    return "its " + std::string(source.part) + (first ? " comes from " : " from ") +
           (source.fromColor ? std::string("colour") : channelName(source.channel)) + " (" + source.key + " " +
           std::to_string(source.value) + ")";
}

std::vector<Source> findSources(const VolumeSources& sources, RenderMode mode)
{
    using V = VolumeSources;
    const bool emissionFromColor = sources.emission == V::kEmissionFromColor;
    const bool diffuseFromColor = sources.diffuse == V::kDiffuseFromColor;
    const Source surface = {"sarg", sources.surface, "surface", sources.surface == V::kOff ? ChNone : sources.surface,
                            false};
    // A surface takes nothing else from the cache; judging the rest would decode channels that its render leaves.
    if (mode == RenderMode::Isosurface)
        return {surface};
    std::vector<Source> found = {
        {"targ", sources.transparency, "opacity", sources.transparencyChannel(), false},
        {"earg", sources.emission, "fire", emissionFromColor ? ChNone : sources.emissionChannel(), emissionFromColor},
        {"darg", sources.diffuse, "smoke colour", diffuseFromColor ? ChNone : sources.diffuseChannel(),
         diffuseFromColor},
    };
    if (mode == RenderMode::HeatHaze)
        found.push_back(surface);
    return found;
}

} // namespace

std::optional<std::string> describeEmptyVolume(MainPlugin::Simulator& simulator, const std::string& subject,
                                               std::span<const std::string> chosen)
{
    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    const RenderMode mode = simulator.renderMode();
    if (!frame || mode > RenderMode::Isosurface)
        return std::nullopt; // Meshes are drawn by the main plug-in, not here.
    const CacheContents cache(*frame);
    const VolumeSources sources(simulator.parameters());
    const std::vector<Source> all = findSources(sources, mode);
    const auto shows = [&](const Source& source) {
        return source.fromColor ? cache.showsColor() : source.channel == ChNone || cache.shows(source.channel);
    };
    const auto find = [&](const char* key) { return *std::ranges::find(all, std::string_view(key), &Source::key); };
    std::optional<CacheFile> file; // Only for a warning, as it may ask a reader library to open the file again.
    const auto cacheFile = [&]() -> const CacheFile& { return file ? *file : file.emplace(simulator, *frame); };
    const auto holds = [&] { return cacheFile().holds(subject); };
    const auto name = [&] { return subjectOf(subject, cacheFile()); };

    std::string line;
    if (!isVolumetricMode(mode)) {
        if (!shows(find("sarg")))
            line = name() + " adds nothing to the picture: " + describeSource(find("sarg")) + holds();
    } else {
        const Source& opacity = find("targ");
        const Source& emission = find("earg");
        const bool emissionShows = sources.emission != VolumeSources::kOff && shows(emission);
        const bool fireShowsAlone = simulator.parameters().getInt("fire_opacity_mode") != kFireWhereSmokeIs;
        if (!shows(opacity) && !(emissionShows && fireShowsAlone)) {
            line = name() + " adds nothing to the picture: " + describeSource(opacity);
            if (sources.emission != VolumeSources::kOff)
                line += ", " + describeSource(emission, false) +
                        (emissionShows ? ", which shows only where there is smoke (fire_opacity_mode 0)" : "");
            line += holds();
        }
    }
    // Where the rest shows, a part that the scene chose itself and the cache cannot give is still worth a word; the
    // defaults are not, as they ask for a temperature that a cache of smoke alone has no need of.
    if (line.empty()) {
        std::string missing;
        for (const Source& source : all)
            if (std::ranges::find(chosen, source.key) != chosen.end() && !shows(source))
                missing += (missing.empty() ? "" : ", ") + describeSource(source, missing.empty());
        if (!missing.empty())
            line = name() + ": " + missing + ", which the cache lacks or holds empty" + holds();
    }
    // A channel that does not decode looks empty here; the render says what is wrong with it.
    if (line.empty() || frame->hasFailedChannel())
        return std::nullopt;
    return line;
}

} // namespace Cli
