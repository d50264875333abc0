#pragma once

#include "cdrutils/vec.h"
#include "kutils/color.h"

#include <optional>

class VolumeShader;

namespace KUtils {
class ProgressCallback;
}

/// A coarser grid over a volume's own. Its cell c lies on the fine point c * `cellSize`.
struct CoarseGrid {
    CDRUtils::Vec3i size;
    float cellSize;  ///< Fine cells along an edge of a coarse one,
    float reduction; ///< and in the whole of it.

    /// Empty when `reduction` is not a positive number, or gives a grid without cells or with too many.
    static std::optional<CoarseGrid> over(const CDRUtils::Vec3i& fineSize, float reduction);
};

// Both functions add the mean of the fine cells that the gizmo keeps into `values`, which has one zeroed entry for each
// coarse cell. The result does not depend on the number of threads. `progress` may be null. False when aborted.

/// The visible emission times `multiplier`, of the cells where the sum of its components exceeds `threshold`.
bool downsampleEmission(const VolumeShader& volume, const CoarseGrid& coarse, KUtils::Color* values, float threshold,
                        float multiplier, int threads, KUtils::ProgressCallback* progress = nullptr);

/// The logarithm of the smoke's transmittance per fine cell, of the cells that are denser than "skiptransp".
bool downsampleExtinction(const VolumeShader& volume, const CoarseGrid& coarse, float* values, int threads,
                          KUtils::ProgressCallback* progress = nullptr);
