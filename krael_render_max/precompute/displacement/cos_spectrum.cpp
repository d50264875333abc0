/*
 * Smooths a grid by scaling its cosine coefficients, so that a wide kernel costs no more than a
 * narrow one. The forward step copies the caller's floats into a padded grid and transforms its
 * rows along x, then y, then z. A filter multiplies the coefficients in place, and the inverse
 * step transforms back and copies out the unpadded part. All share one coefficient array, so each
 * inverse needs a forward of its own, with the filters in between.
 */
#include "precompute/displacement/cos_spectrum.h"

#include "cache/grid_channel_proxy.h"
#include "kutils/numeric.h"
#include "precompute/displacement/radial_profile.h"
#include "precompute/grid_rows.h"

#include <bit>

namespace CDRUtils {

// Walks the caller's cells in their packed order while skipping the padding: with 5 x 3 cells
// padded to 8 x 4, cell 5 is coefficient 8.
template <typename Visit>
void CosSpectrum::forEachUnpaddedCell(Visit visit)
{
    int64_t cell = 0;
    for (int z = 0; z < size_.z; ++z)
        for (int y = 0; y < size_.y; ++y)
            for (float& coefficient : std::span(&coefficients_[cellIndex(paddedSize_, {0, y, z})], size_.x))
                visit(cell++, coefficient);
}

bool CosSpectrum::forward(const float* values, const Vec3i& size, int step)
{
    // Rounded up to a power of two this is 2^30, the largest that an int holds.
    constexpr int kLongestAxis = (1 << 30) - 1;
    // Emptied first, so that after a refused size filter() does nothing and inverse() returns
    // false.
    coefficients_.clear();
    for (int axis = 0; axis < 3; ++axis) {
        if (size[axis] < 1 || size[axis] > kLongestAxis)
            return false;
        paddedSize_[axis] = int(std::bit_ceil(uint32_t(size[axis])));
    }
    size_ = size;
    if (!coefficients_.setExactSize(checkedVoxelCount(paddedSize_)))
        return false;

    forEachUnpaddedCell([&](int64_t cell, float& coefficient) { coefficient = values[cell * step]; });
    return runAxes(FftDirection::Forward);
}

bool CosSpectrum::inverse(float* values, int step)
{
    if (coefficients_.empty() || !runAxes(FftDirection::Inverse))
        return false;
    forEachUnpaddedCell([&](int64_t cell, float coefficient) { values[cell * step] = coefficient; });
    return true;
}

bool CosSpectrum::runAxes(FftDirection direction)
{
    // The jobs are given only the axis, so the direction reaches them through this member.
    direction_ = direction;
    for (int axis = 0; axis < 3; ++axis) {
        // Split anew for each axis, as the number of rows changes: 8 x 4 x 2 cells have 8 rows
        // along x but 32 along z.
        splitWork(GridRows(paddedSize_, axis).count);
        run(axis);
        if (isAborted())
            return false;
    }
    return true;
}

void CosSpectrum::doParallelJob(Job& job)
{
    const GridRows rows(paddedSize_, job.param);
    CdrArray<ComplexLanes, int64_t> buffer;
    if (!buffer.setExactSize(2 * int64_t(rows.length)))
        return abort();
    for (int64_t row = job.rangeStart; row < job.rangeEnd; row += ComplexLanes::kCount)
        transformRows(rows, row, int(std::min<int64_t>(ComplexLanes::kCount, job.rangeEnd - row)), buffer);
}

/// The real part of the Fourier transform of each row followed by its mirror image.
void CosSpectrum::transformRows(const GridRows& rows, int64_t firstRow, int rowCount, std::span<ComplexLanes> buffer)
{
    float* starts[ComplexLanes::kCount];
    for (int lane = 0; lane < ComplexLanes::kCount; ++lane) // Lanes to spare repeat the last row.
        starts[lane] = &coefficients_[rows.firstCell(firstRow + std::min(lane, rowCount - 1))];

    const size_t length = buffer.size() / 2;
    for (size_t i = 0; i < length; ++i) {
        buffer[i] = {};
        for (int lane = 0; lane < ComplexLanes::kCount; ++lane)
            buffer[i].re[lane] = starts[lane][i * rows.stride];
    }

    // Cells are mirrored about the wall behind the last one, and frequencies about frequency 0.
    const size_t unmirrored = direction_ == FftDirection::Forward ? 0 : 1;
    // With four cells a b c d, forward transforms a b c d d c b a, and inverse a b c d 0 d c b,
    // where the 0 fills the frequency that has no coefficient.
    buffer[length] = {};
    std::reverse_copy(&buffer[unmirrored], &buffer[length], buffer.data() + length + unmirrored);
    fftRadix2(buffer, direction_);

    for (size_t i = 0; i < length; ++i)
        for (int lane = 0; lane < ComplexLanes::kCount; ++lane)
            starts[lane][i * rows.stride] = buffer[i].re[lane];
}

/// Frequencies are in cycles per cell, up to just below 0.5 on each axis.
template <typename Gain>
void CosSpectrum::filter(Gain gainAtFrequencySqr)
{
    if (coefficients_.empty())
        return;
    // With 64 padded cells on an axis, wave 32 is at 0.25 cycles per cell.
    const KUtils::Vector spacing = divPerAxis(KUtils::Vector(0.5f), paddedSize_.toVector());
    splitWork(GridRows(paddedSize_, 0).count);
    runWithHolder([&](Job& job) {
        for (const int64_t row : job.items()) {
            float* const coefficients = &coefficients_[row * paddedSize_.x];
            for (Vec3i wave = cellAt(paddedSize_, row * paddedSize_.x); wave.x < paddedSize_.x; ++wave.x)
                coefficients[wave.x] *= gainAtFrequencySqr(mulPerAxis(wave.toVector(), spacing).lengthSqr());
        }
    });
}

void CosSpectrum::filterLowPass(float radius)
{
    // The gain is 1 at frequency 0 and one half at this corner, which is about 0.08 cycles per
    // cell for a radius of 2.
    const float cornerSqr = KUtils::sqr(0.5f / KUtils::kPi / radius);
    filter([cornerSqr](float frequencySqr) { return cornerSqr / (frequencySqr + cornerSqr); });
}

void CosSpectrum::filterRadialProfile()
{
    filter([](float frequencySqr) { return radialProfile(std::sqrt(frequencySqr)); });
}

} // namespace CDRUtils
