/*
 * Decides which grid of a file, and which component of it, fills a channel. Mappings are taken in
 * order and, if there are any, settle the result alone, even when none matches. Without them the
 * channels' own names are tried, and if nothing fits, the first scalar grid becomes smoke.
 */
#include "host/readers/grid_selection.h"

#include "cache/grid_channels.h"

#include <algorithm>

using namespace GridChannels;

namespace Readers {
namespace {

/// Which component of a vector a channel is; nothing for a scalar channel.
std::optional<int> componentOf(int channel)
{
    for (const int first : {ChVelX, ChRed, ChAdvOriginX, ChWaveletU, ChTexU}) {
        if (channel >= first && channel < first + 3)
            return channel - first;
    }
    return std::nullopt;
}

std::vector<std::string> customaryNames(int channel)
{
    // Subtracting the component leads back to the first channel of a vector, so ChVelX + 2 gets
    // the names of ChVelX; a scalar channel subtracts 0.
    switch (channel - componentOf(channel).value_or(0)) {
    case ChT:
        return {"temperature", "heat", "flame", "flames"};
    case ChSmoke:
        return {"density", "smoke"};
    case ChVelX:
        return {"vel", "velocity", "v"};
    case ChRed:
        return {"Cd", "color"};
    case ChFuel:
        return {"fuel"};
    case ChVisc:
        return {"viscosity"};
    default:
        return {};
    }
}

class Selection {
public:
    explicit Selection(const std::vector<GridInfo>& grids) : grids_(grids) {}

    void add(int channel, const std::string& name, float scale)
    {
        // A channel is taken only once a grid was found for it, so a later mapping can still fill
        // one whose earlier name matched nothing.
        const bool isTaken = std::ranges::count(sources, channel, &ChannelSource::channel) > 0;
        if (isTaken || name.empty() || channel <= ChNone || channel >= kCount || channel == ChRGB32)
            return;

        // A name that is itself a channel's decides the component and the aliases, whatever
        // channel is being filled: ChSmoke mapped to the name of ChVelX + 1 takes component 1 of a
        // vector grid.
        const auto named = std::ranges::find(gridChannelNames, name);
        const int meant = named != gridChannelNames.end() ? int(named - gridChannelNames.begin()) : channel;
        const std::optional<int> component = componentOf(meant);
        if (addExact(channel, name, component, scale) || named == gridChannelNames.end())
            return;

        for (const std::string& alias : customaryNames(meant)) {
            // Some programs save a vector as three scalar grids.
            if (addExact(channel, alias, component, scale) ||
                (component && addExact(channel, alias + '.' + "xyz"[*component], component, scale)))
                return;
        }
    }

    std::vector<ChannelSource> sources;

private:
    bool addExact(int channel, const std::string& name, std::optional<int> component, float scale)
    {
        // A vector grid is refused when the component is unknown, as nothing tells which of its
        // three values to take. A scalar grid is read as component 0.
        const auto grid = std::ranges::find(grids_, name, &GridInfo::name);
        if (grid == grids_.end() || (grid->components > 1 && !component))
            return false;
        sources.push_back({channel, size_t(grid - grids_.begin()), grid->components > 1 ? *component : 0, scale});
        return true;
    }

    // Held by reference, so the vector must outlive the selection.
    const std::vector<GridInfo>& grids_;
};

} // namespace

std::vector<ChannelSource> selectGrids(const std::vector<GridInfo>& grids,
                                       std::span<const CacheIO::GridMapping> mappings)
{
    Selection selection(grids);
    for (const CacheIO::GridMapping& mapping : mappings)
        selection.add(mapping.channel, mapping.name.ptr(), mapping.scale);
    if (!mappings.empty())
        return selection.sources;

    for (int channel = 0; channel < kCount; ++channel)
        selection.add(channel, gridChannelNames[channel], 1.0f);

    const auto firstScalar = std::ranges::find(grids, 1, &GridInfo::components);
    if (selection.sources.empty() && firstScalar != grids.end())
        return {{ChSmoke, size_t(firstScalar - grids.begin()), 0, 1.0f}};
    return selection.sources;
}

} // namespace Readers
