#pragma once

#include "cdrutils/array.h"
#include "cdrutils/parallel.h"
#include "cdrutils/vec.h"
#include "precompute/displacement/fft.h"

struct GridRows;

namespace CDRUtils {

/// A grid's cosine transform, for filters whose cost does not depend on their width.
///
/// The grid is padded with zeros to powers of two. There and back is not the identity: it averages each cell with
/// its lower neighbour on every axis. Existing renders have that half-cell shift in their displacement.
class CosSpectrum final : public CdrParallel {
public:
    /// Reads every `step`-th float, x running fastest. False, like inverse(), without cells or without memory.
    [[nodiscard]] bool forward(const float* values, const Vec3i& size, int step = 1);

    /// Writes a grid of the size that forward() was given. The coefficients are spent.
    [[nodiscard]] bool inverse(float* values, int step = 1);

    /// Smooths over about `radius` cells, with a tail that reaches the whole grid.
    void filterLowPass(float radius);

    /// Smooths over a cell or two, alike in all directions.
    void filterRadialProfile();

    void doParallelJob(Job& job) override;
    const char* getName() const override { return "CosSpectrum<N>"; }

private:
    bool runAxes(FftDirection direction);
    void transformRows(const GridRows& rows, int64_t firstRow, int rowCount, std::span<ComplexLanes> buffer);

    template <typename Visit>
    void forEachUnpaddedCell(Visit visit);
    template <typename Gain>
    void filter(Gain gainAtFrequencySqr);

    Vec3i size_{};
    Vec3i paddedSize_{};
    FftDirection direction_ = FftDirection::Forward;
    CdrArray<float, int64_t, true> coefficients_;
};

} // namespace CDRUtils
