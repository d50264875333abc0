#include "export.h"
#include "host/readers/frame_import.h"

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
