#include "export.h"
#include "host/readers/frame_import.h"
#include "host/readers/grid_selection.h"

#include <algorithm>

/// Lists the names that a mapping may use for a file, each followed by ';'.
extern "C" CINDRA_EXPORT int GetAvailableChannels(const char* path, CDRUtils::CdrString* names)
{
    return Readers::resultOf(ImportResult::BrokenFile, ImportResult::BrokenFile, [&] {
        const std::unique_ptr<Readers::GridFile> file = Readers::openGridFile(path);
        names->truncate(0);
        for (const Readers::GridInfo& grid : file->grids)
            names->append((grid.name + ';').c_str());
    });
}

/// For the main plug-in's messages: what a mapping string (which may be null) makes of a file. One entry for each grid
/// of the file, "KIND:CHANNELS:NAME;": KIND is "float" or "vector", followed by " empty" when the file states that the
/// grid has no active voxel; CHANNELS are the numbers of the channels that the mapping fills from it, separated by
/// ',', or nothing. Then "missing::NAME;" for each name of the mapping that fills its channel from no grid.
extern "C" CINDRA_EXPORT int DescribeGrids(const char* path, const char* mapping, CDRUtils::CdrString* out)
{
    out->truncate(0);
    return Readers::resultOf(ImportResult::BrokenFile, ImportResult::BrokenFile, [&] {
        const std::unique_ptr<Readers::GridFile> file = Readers::openGridFile(path);
        CacheIO::GridMappings mappings;
        parseGridMappings(mapping, mappings);
        const std::vector<Readers::ChannelSource> sources = Readers::selectGrids(file->grids, mappings);

        std::string text;
        for (size_t i = 0; i < file->grids.size(); ++i) {
            const Readers::GridInfo& grid = file->grids[i];
            text += std::string(grid.components > 1 ? "vector" : "float") + (grid.bounds.isEmpty() ? " empty:" : ":");
            std::string channels;
            for (const Readers::ChannelSource& source : sources)
                if (source.grid == i)
                    channels += (channels.empty() ? "" : ",") + std::to_string(source.channel);
            text += channels + ':' + grid.name + ';';
        }
        for (const CacheIO::GridMapping& wanted : mappings)
            if (std::ranges::count(sources, wanted.channel, &Readers::ChannelSource::channel) == 0)
                text += "missing::" + std::string(wanted.name.ptr()) + ';';
        if (!out->append(text.c_str()))
            throw std::bad_alloc();
    });
}
