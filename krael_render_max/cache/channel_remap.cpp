/*
 * Converts between the text form of a channel mapping and a table that gives, for each grid
 * channel, the channel whose name was assigned to it.
 */
#include "cache/channel_remap.h"

#include "cache/readers/grid_mapping.h"

using namespace GridChannels;

namespace {

Enum channelNamed(const CDRUtils::CdrString& name)
{
    for (int channel = 0; channel < kCount; ++channel)
        if (name == gridChannelNames[channel])
            return Enum(channel);
    return ChNone;
}

} // namespace

bool parseChannelRemap(const char* mapping, ChannelRemap& remap)
{
    // Null or empty text leaves `remap` as it was.
    if (!mapping || !*mapping)
        return false;

    CacheIO::GridMappings entries;
    parseGridMappings(mapping, entries);
    // Channels that the text doesn't mention end up as ChNone, as do those given an unknown name.
    remap.fill(ChNone);
    for (const CacheIO::GridMapping& entry : entries)
        remap[entry.channel] = channelNamed(entry.name);
    return true;
}

CDRUtils::CdrString defaultGridMappings()
{
    CacheIO::GridMappings entries;
    // If an entry can't be appended, the result is empty instead of a partial mapping.
    for (int channel = 0; channel < kCount; ++channel)
        if (channel != ChSpeed && *gridChannelNames[channel] && !entries.append({gridChannelNames[channel], channel}))
            return {};

    CDRUtils::CdrString mapping;
    formatGridMappings(entries, mapping);
    return mapping;
}
