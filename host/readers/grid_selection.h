#pragma once

#include "cache/readers/grid_mapping.h"
#include "host/readers/grid_file.h"

#include <span>

namespace Readers {

/// Where in a file the values of a channel come from.
struct ChannelSource {
    int channel;
    size_t grid;
    int component;
    float scale;
};

/// Finds the grid for each mapping; a channel that is mapped twice takes the first that exists.
///
/// A mapping names a grid of the file, or a channel ("Smoke_cdr"), which also finds the grids that other programs
/// customarily save for it ("density"). A vector grid gives each channel its own component. Without any mappings every
/// channel looks for its own name, and if none finds a grid, the first scalar one is taken for smoke.
std::vector<ChannelSource> selectGrids(const std::vector<GridInfo>& grids,
                                       std::span<const CacheIO::GridMapping> mappings);

} // namespace Readers
