#pragma once

#include "cache/grid_channels.h"
#include "cdrutils/string.h"

/// For each requested channel, the channel of the cache that supplies it.
using ChannelRemap = std::array<GridChannels::Enum, GridChannels::kCount>;

/// Reads a channel-mapping string such as "1,Smoke_cdr;2,Fuel_cdr;". Channels that it does not mention, or gives an
/// unknown name, get no source. False, with `remap` untouched, for a null or empty string.
bool parseChannelRemap(const char* mapping, ChannelRemap& remap);

/// The mapping string that maps every named channel but the speed to itself.
CDRUtils::CdrString defaultGridMappings();
