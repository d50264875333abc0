/*
 * Asks a reader library, picked by the cache file's extension, which grids the file holds, and
 * turns its text answer into a FileGrids. The answer is a run of entries, each ended by ';' and
 * split at its first two colons into kind, channel list and name. An extension without a library,
 * a failed load or bind, a non-zero result and a malformed entry all give nullopt alike.
 */
#include "host/cli/file_grids.h"

#include "cache/readers/reader_libraries.h"
#include "cdrutils/dynamic_library.h"
#include "cdrutils/string.h"
#include "host/cli/files.h"

#include <array>

namespace Cli {
namespace {

/// The export of the same name in the reader libraries.
using DescribeGridsFn = int(const char* path, const char* mapping, CDRUtils::CdrString* out);

std::optional<FileGrids> parse(std::string_view text)
{
    FileGrids result;
    // "vector empty:4,5:vel;" gives the grid vel with both flags set and channels 4 and 5. Empty
    // text gives a result without entries, not nullopt.
    for (size_t end; (end = text.find(';')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        const std::string_view entry = text.substr(0, end);
        const size_t first = entry.find(':');
        const size_t second = first == std::string_view::npos ? first : entry.find(':', first + 1);
        if (second == std::string_view::npos)
            return std::nullopt;
        const std::string_view kind = entry.substr(0, first);
        // Runs to the end of the entry, so a name may itself hold colons.
        std::string name(entry.substr(second + 1));
        if (kind == "missing") {
            result.missing.push_back(std::move(name));
            continue;
        }
        FileGrid& grid = result.grids.emplace_back(
            FileGrid{std::move(name), kind.starts_with("vector"), kind.ends_with(" empty"), {}});
        for (std::string_view channels = entry.substr(first + 1, second - first - 1); !channels.empty();) {
            // Both minimums serve the last number, which no comma follows: "5" is taken whole and
            // leaves an empty list, which ends the loop.
            const size_t comma = std::min(channels.find(','), channels.size());
            grid.channels.push_back(std::atoi(std::string(channels.substr(0, comma)).c_str()));
            channels.remove_prefix(std::min(comma + 1, channels.size()));
        }
    }
    return result;
}

} // namespace

std::optional<FileGrids> describeFileGrids(const std::string& path, const std::string& mapping)
{
    const std::string extension = extensionOf(path);
    const char* base = extension == ".vdb" ? "vdblink" : extension == ".f3d" ? "f3dlink" : nullptr;
    std::array<char, 1024> libraryPath{};
    CDRUtils::DynamicLibrary library;
    DescribeGridsFn* describeGrids = nullptr;
    if (!base || !findReaderLibrary(libraryPath.data(), libraryPath.size(), base, nullptr, nullptr) ||
        !library.load(libraryPath.data()) || !library.bind(describeGrids, "DescribeGrids"))
        return std::nullopt;

    CDRUtils::CdrString text;
    if (describeGrids(path.c_str(), mapping.c_str(), &text) != 0)
        return std::nullopt;
    return parse(text.view());
}

} // namespace Cli
