#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Cli {

/// A grid of a cache file that a reader library reads, as a simulator's channel mapping sees it.
struct FileGrid {
    std::string name;
    bool isVector = false;
    bool isEmpty = false;      ///< The file states that it has no active voxel.
    std::vector<int> channels; ///< Those that the mapping fills from it.
};

struct FileGrids {
    std::vector<FileGrid> grids;
    std::vector<std::string> missing; ///< Names in the mapping whose channels no grid supplies.
};

/// Asks the reader library of the file's format. Nothing for a format that the bridge reads itself, and when the
/// library cannot tell. `mapping` is a channel-mapping string such as "2,density;", or empty.
std::optional<FileGrids> describeFileGrids(const std::string& path, const std::string& mapping);

} // namespace Cli
