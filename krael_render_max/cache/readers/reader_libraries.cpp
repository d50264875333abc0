/*
 * Finds the reader libraries, loads them and fills the entry tables that the rest of the cache
 * code calls through. A request goes from `initCacheIO` or `loadVdbLibrary` to one static object
 * per library, which builds a path, loads the file, binds its entries and initializes it. The
 * table itself records the outcome: it is emptied when the library is refused, so a later
 * `canImport()` gives the same answer everywhere in the module.
 */
#include "cache/readers/reader_libraries.h"

#include "cache/readers/reader_entries.h"
#include "cdrutils/dynamic_library.h"
#include "kutils/file.h"
#include "kutils/list_tokenizer.h"

#include <cstdio>
#include <string_view>

using namespace CacheIO;
using CDRUtils::DynamicLibrary;

namespace {

constexpr size_t kMaxLibraryPath = 1024;

void bindEntries(const DynamicLibrary& library, F3dEntries& entries)
{
    library.bind(entries.initialize, "Initialize");
    library.bind(entries.importFrame, "ImportFrameF3D");
    library.bind(entries.getAvailableChannels, "GetAvailableChannels");
}

void bindEntries(const DynamicLibrary& library, VdbEntries& entries)
{
    library.bind(entries.initialize, "Initialize");
    library.bind(entries.importFrame, "ImportFrameVDB");
    // This export starts with a lower-case letter, unlike the others here. Export names are
    // case-sensitive, so the spelling has to stay.
    library.bind(entries.importFrameFromStream, "importFrameVDBFromStream");
    library.bind(entries.readMinMax, "ReadVDBminMax");
    library.bind(entries.readVoxel, "ReadVDBvoxel");
    library.bind(entries.writeVoxel, "WriteVDBvoxel");
    library.bind(entries.sumCube2x2, "SumVDBcube2x2");
    library.bind(entries.sumCube3x3, "SumVDBcube3x3");
    library.bind(entries.minMaxCube2x2, "MinMaxVDBcube2x2");
    library.bind(entries.minMaxCube3x3, "MinMaxVDBcube3x3");
    library.bind(entries.forEachVoxelPrep, "ForEachVDBvoxelPrep");
    library.bind(entries.forEachVoxelStep, "ForEachVDBvoxelStep");
    library.bind(entries.forEachVoxelNext, "ForEachVDBvoxelNext");
    library.bind(entries.forEachVoxelEnd, "ForEachVDBvoxelEnd");
    library.bind(entries.deleteGridData, "DeleteVDBgridData");
    library.bind(entries.getAvailableChannels, "GetAvailableChannels");
    library.bind(entries.exportFrame, "ExportFrame");
}

/// A reader library and the table of its entries, which is bound for as long as the library is usable.
template <class Entries>
class ReaderLibrary {
public:
    constexpr ReaderLibrary(const char* baseName, Entries& entries) : baseName_(baseName), entries_(entries) {}
    // The destructor body runs before `library_` is destroyed, so the table no longer points into
    // the library by the time it is unloaded.
    ~ReaderLibrary() { entries_ = {}; }

    bool load(const char* searchPaths, const char* suffix)
    {
        char path[kMaxLibraryPath];
        // Once a library is loaded, later calls skip the search and only report the first verdict,
        // whatever paths they pass. If nothing was found or loaded, a later call searches again.
        if (!library_.isLoaded() && findReaderLibrary(path, sizeof(path), baseName_, searchPaths, suffix) &&
            library_.load(path)) {
            // A library that is refused stays loaded, since its Initialize may have left threads or handlers behind.
            bindEntries(library_, entries_);
            // `canImport()` is asked first, so a table that fails it is never initialized. Any
            // non-zero result from `initialize` counts as a refusal.
            if (!entries_.canImport() || entries_.initialize() != 0)
                entries_ = {};
        }
        return entries_.canImport();
    }

private:
    const char* baseName_;
    Entries& entries_;
    DynamicLibrary library_;
};

// Unloaded along with this module.
constinit ReaderLibrary f3dLibrary("f3dlink", f3dEntries);
constinit ReaderLibrary vdbLibrary("vdblink", vdbEntries);

/// False when the name does not fit.
bool formatLibraryPath(char* path, size_t size, std::string_view folder, const char* baseName, const char* suffix)
{
    const bool needsSeparator = !folder.empty() && !folder.ends_with('/') && !folder.ends_with('\\');
    // Folder "plugins", base "vdblink" and suffix "a" give "plugins/vdblink_a.dll". An empty
    // folder adds no separator, which leaves a bare file name.
    const int length = std::snprintf(path, size, "%.*s%s%s%s%s.dll", int(folder.size()), folder.data(),
                                     needsSeparator ? "/" : "", baseName, suffix ? "_" : "", suffix ? suffix : "");
    // snprintf returns the length it needed without the terminator, so a length equal to `size`
    // already means a truncated name.
    return length >= 0 && size_t(length) < size;
}

bool fileExists(const char* path)
{
    KUtils::FileStatus status;
    return KUtils::statFileUtf8(status, path) == 0;
}

} // namespace

bool findReaderLibrary(char* path, size_t size, const char* baseName, const char* searchPaths, const char* suffix)
{
    // Search paths without a suffix are ignored. With both given, a failed search does not fall
    // back to the bare name.
    if (searchPaths && suffix) {
        KUtils::ListTokenizer folders;
        for (const char* folder = folders.start(searchPaths); folder; folder = folders.next()) {
            // An empty folder entry is skipped, since it would turn into a bare name relative to
            // the current directory.
            if (*folder && formatLibraryPath(path, size, folder, baseName, suffix) && fileExists(path))
                return true;
        }
    } else if (formatLibraryPath(path, size, "", baseName, suffix)) {
        return true;
    }

    // The buffer may still hold the last candidate tried or a truncated name.
    if (size > 0)
        *path = '\0';
    return false;
}

bool loadVdbLibrary(const char* searchPaths, const char* suffix)
{
    return vdbLibrary.load(searchPaths, suffix);
}

int initCacheIO(int flags, const char* searchPaths, const char* suffix)
{
    int available = 0;
    // A library that was not asked for is neither loaded nor reported, even if an earlier call
    // loaded it. With flags 3 and only OpenVDB usable, the result is 2.
    if ((flags & kField3DReader) && f3dLibrary.load(searchPaths, suffix))
        available |= kField3DReader;
    if ((flags & kOpenVDBReader) && loadVdbLibrary(searchPaths, suffix))
        available |= kOpenVDBReader;
    return available;
}
