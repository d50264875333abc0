#pragma once

#include "cache/grid_channel_proxy.h"
#include "cdrutils/vec.h"

#include <emmintrin.h>

/// Trilinear sampling in the common case: at a point with cells on all sides. Nothing is clamped, the corners of a
/// dense grid are found by strides, and each face of four is weighted in one vector. A grid that the reader library
/// holds gets the same weights in one call.
class InteriorCube {
public:
    static bool fitsInside(const CDRUtils::Vec3i& n, const KUtils::Vector& p)
    {
        return p.x >= 0.0f && p.x < float(n.x - 1) && p.y >= 0.0f && p.y < float(n.y - 1) && p.z >= 0.0f &&
               p.z < float(n.z - 1);
    }

    InteriorCube(const CDRUtils::Vec3i& n, const KUtils::Vector& p) : rowStride_(n.x), planeStride_(rowStride_ * n.y)
    {
        cell_[0] = int(p.x), cell_[1] = int(p.y), cell_[2] = int(p.z);
        index_ = cell_[0] + cell_[1] * rowStride_ + cell_[2] * planeStride_;

        const __m128 point = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
        const __m128 upper = _mm_sub_ps(point, _mm_cvtepi32_ps(_mm_cvttps_epi32(point)));
        const __m128 lower = _mm_sub_ps(_mm_set1_ps(1.0f), upper);
        const __m128 xy = _mm_unpacklo_ps(lower, upper); // 1 - x, x, 1 - y, y
        const __m128 face = _mm_mul_ps(pick<0, 1, 0, 1>(xy), pick<2, 2, 3, 3>(xy));
        bottomWeights_ = _mm_mul_ps(face, pick<2, 2, 2, 2>(lower));
        topWeights_ = _mm_mul_ps(face, pick<2, 2, 2, 2>(upper));
    }

    float sum(const float* values) const
    {
        const __m128 four = faceSums(values + index_);
        const __m128 two = _mm_add_ps(four, pick<2, 3, 2, 3>(four));
        return _mm_cvtss_f32(_mm_add_ss(two, pick<1, 1, 1, 1>(two)));
    }

    /// The sums over two dense grids, added up as by sum(), and written to out[0] and out[1] in one store, which a
    /// caller that reads the pair back as one value can take straight from the store.
    void sumTwo(const float* first, const float* second, float* out) const
    {
        const __m128 a = faceSums(first + index_);
        const __m128 b = faceSums(second + index_);
        const __m128 halves = _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
        _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_add_ps(halves, _mm_movehl_ps(halves, halves)));
    }

    /// Either kind of storage, of the size that the cube was made for.
    float sum(const GridChannelStorage<float>& storage) const
    {
        return storage.isVDB ? sumHeld(storage.vdbGrid, storage.vdbGridIndex) : sum(storage.data.begin());
    }

    /// The reader library sums the cube from the lower corner, with the weights x fastest, then y, then z.
    float sumHeld(void* grid, int gridIndex) const
    {
        alignas(16) float weights[8];
        _mm_store_ps(weights, bottomWeights_);
        _mm_store_ps(weights + 4, topWeights_);
        return vdbSumCube2x2(grid, gridIndex, cell_, weights);
    }

private:
    template <int A, int B, int C, int D>
    static __m128 pick(__m128 v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
    }

    /// The weighted corners of the bottom face plus those of the top face, lane by lane: x fastest, then y.
    __m128 faceSums(const float* corner) const
    {
        return _mm_add_ps(_mm_mul_ps(loadFace(corner), bottomWeights_),
                          _mm_mul_ps(loadFace(corner + planeStride_), topWeights_));
    }

    __m128 loadFace(const float* corner) const
    {
        const auto loadPair = [](const float* pair) { return _mm_castsi128_ps(_mm_loadu_si64(pair)); };
        return _mm_movelh_ps(loadPair(corner), loadPair(corner + rowStride_));
    }

    int64_t rowStride_;
    int64_t planeStride_;
    int cell_[3]; ///< The lower corner.
    int64_t index_;
    __m128 bottomWeights_;
    __m128 topWeights_;
};
