#include "cache/readers/grid_mapping.h"

#include "cache/grid_channels.h"

#include <cstdlib>
#include <string_view>

namespace {

/// Removes the text up to the next `separator` from `text`, and that too; without one, all of it.
std::string_view takeUntil(std::string_view& text, char separator)
{
    const std::string_view field = text.substr(0, text.find(separator));
    text.remove_prefix(std::min(text.size(), field.size() + 1));
    return field;
}

} // namespace

void parseGridMappings(const char* text, CacheIO::GridMappings& out)
{
    for (std::string_view rest = text ? text : ""; !rest.empty();) {
        // The number ends at the comma at the latest, so it needs no terminator of its own.
        const long long channel = std::strtoll(takeUntil(rest, ',').data(), nullptr, 10);
        const std::string_view name = takeUntil(rest, ';');
        if (channel >= 0 && channel < GridChannels::kCount)
            (void)out.append({.name = CDRUtils::CdrString(name), .channel = int(channel)});
    }
}

void formatGridMappings(const CacheIO::GridMappings& mappings, CDRUtils::CdrString& out)
{
    out.truncate(0);
    for (const CacheIO::GridMapping& mapping : mappings)
        out.append(CDRUtils::CdrString::formatted("%d,%s;", mapping.channel, mapping.name.ptr()));
}
