#pragma once

#include "volume/transparent_blocks.h"

namespace TestSupport {

/// Summarises the map on the calling thread, row after row and then line after line, as the pass does on its threads.
[[nodiscard]] inline bool summariseAlone(TransparentBlocks& blocks, const LockedBitArray& cells,
                                         const CDRUtils::Vec3i& size)
{
    if (!blocks.prepare(cells, size))
        return false;
    for (int64_t row = 0; row < blocks.rowCount(); ++row)
        blocks.summariseRow(cells, row);
    for (int axis = 0; axis < 3; ++axis)
        for (int64_t line = 0; line < blocks.lineCount(axis); ++line)
            blocks.spreadLine(axis, line);
    return true;
}

} // namespace TestSupport
