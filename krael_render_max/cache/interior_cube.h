#pragma once

#include "cache/grid_channel_proxy.h"
#include "cdrutils/vec.h"

#include <emmintrin.h>

/// The interior of a grid of one size, where `InteriorCube` applies, and the strides of its dense arrays. Worked out
/// once for all the samples of a ray or of a call, as converting the size costs about as much as the test itself.
class InteriorBounds {
public:
    /// Of a grid without cells, which contains no point.
    InteriorBounds() : InteriorBounds(CDRUtils::Vec3i{0, 0, 0}) {}

    explicit InteriorBounds(const CDRUtils::Vec3i& n) : rowStride_(n.x), planeStride_(rowStride_ * n.y)
    {
        // The fourth lane passes for the 0 that `toVector` puts there.
        last_ = _mm_cvtepi32_ps(_mm_setr_epi32(n.x - 1, n.y - 1, n.z - 1, 1));
    }

    /// x and y in one load: a caller that has just stored the point as a pair hands it straight on.
    static __m128 toVector(const KUtils::Vector& p)
    {
        return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadu_si64(&p.x)), _mm_load_ss(&p.z));
    }

    /// Whether the point has cells on all sides: 0 <= p < n - 1 on every axis. Never for a coordinate that is NaN.
    bool contains(__m128 point) const
    {
        const __m128 inside = _mm_and_ps(_mm_cmpge_ps(point, _mm_setzero_ps()), _mm_cmplt_ps(point, last_));
        return _mm_movemask_ps(inside) == 0xF;
    }

    int64_t rowStride() const { return rowStride_; }
    int64_t planeStride() const { return planeStride_; }

private:
    __m128 last_; ///< The last cell on each axis.
    int64_t rowStride_;
    int64_t planeStride_;
};

/// Trilinear sampling in the common case: at a point with cells on all sides. Nothing is clamped, the corners of a
/// dense grid are found by strides, and each face of four is weighted in one vector. A grid that the reader library
/// holds gets the same weights in one call, and the dense index is found only for the arrays that need it.
class InteriorCube {
public:
    /// `point` is `InteriorBounds::toVector` of a point that `bounds` contains.
    InteriorCube(const InteriorBounds& bounds, __m128 point)
        : rowStride_(bounds.rowStride()), planeStride_(bounds.planeStride())
    {
        weigh(point, cell_, bottomWeights_, topWeights_);
    }

    /// The lower corner of the cube around `point`, and the weights of its bottom and top faces, x fastest.
    static void weigh(__m128 point, int corner[3], __m128& bottomWeights, __m128& topWeights)
    {
        const __m128i cell = _mm_cvttps_epi32(point);
        corner[0] = _mm_cvtsi128_si32(cell);
        corner[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, _MM_SHUFFLE(1, 1, 1, 1)));
        corner[2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, _MM_SHUFFLE(2, 2, 2, 2)));

        const __m128 upper = _mm_sub_ps(point, _mm_cvtepi32_ps(cell));
        const __m128 lower = _mm_sub_ps(_mm_set1_ps(1.0f), upper);
        const __m128 xy = _mm_unpacklo_ps(lower, upper); // 1 - x, x, 1 - y, y
        const __m128 face = _mm_mul_ps(pick<0, 1, 0, 1>(xy), pick<2, 2, 3, 3>(xy));
        bottomWeights = _mm_mul_ps(face, pick<2, 2, 2, 2>(lower));
        topWeights = _mm_mul_ps(face, pick<2, 2, 2, 2>(upper));
    }

    float sum(const float* values) const
    {
        const __m128 four = faceSums(values + denseIndex());
        const __m128 two = _mm_add_ps(four, pick<2, 3, 2, 3>(four));
        return _mm_cvtss_f32(_mm_add_ss(two, pick<1, 1, 1, 1>(two)));
    }

    /// The sums over two dense grids, added up as by sum(), and written to out[0] and out[1] in one store, which a
    /// caller that reads the pair back as one value can take straight from the store.
    void sumTwo(const float* first, const float* second, float* out) const
    {
        const int64_t index = denseIndex();
        const __m128 a = faceSums(first + index);
        const __m128 b = faceSums(second + index);
        const __m128 halves = _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));
        _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_add_ps(halves, _mm_movehl_ps(halves, halves)));
    }

    /// Either kind of storage, of the size that the cube was made for.
    float sum(const GridChannelStorage<float>& storage) const
    {
        return storage.isVDB ? sumHeld(storage.vdbGrid, storage.vdbGridIndex) : sum(storage.data.begin());
    }

    /// The reader library sums the cube from the lower corner, with the weights x fastest, then y, then z. Several
    /// held grids at one point do better with one `HeldCube`.
    float sumHeld(void* grid, int gridIndex) const
    {
        // Copies, so that the cube itself never has to leave the registers of a dense grid's sum.
        int corner[3] = {cell_[0], cell_[1], cell_[2]};
        alignas(16) float weights[8];
        _mm_store_ps(weights, bottomWeights_);
        _mm_store_ps(weights + 4, topWeights_);
        return vdbSumCube2x2(grid, gridIndex, corner, weights);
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

    int64_t denseIndex() const { return cell_[0] + cell_[1] * rowStride_ + cell_[2] * planeStride_; }

    __m128 loadFace(const float* corner) const
    {
        const auto loadPair = [](const float* pair) { return _mm_castsi128_ps(_mm_loadu_si64(pair)); };
        return _mm_movelh_ps(loadPair(corner), loadPair(corner + rowStride_));
    }

    int64_t rowStride_;
    int64_t planeStride_;
    int cell_[3]; ///< The lower corner.
    __m128 bottomWeights_;
    __m128 topWeights_;
};

/// An interior cube as the reader library takes it, worked out once for all the held grids of a sample, where it stays
/// in memory across their calls.
struct HeldCube {
    /// `point` is as for `InteriorCube`.
    explicit HeldCube(__m128 point)
    {
        __m128 bottom, top;
        InteriorCube::weigh(point, corner, bottom, top);
        _mm_store_ps(weights, bottom);
        _mm_store_ps(weights + 4, top);
    }

    float sum(const GridChannelStorage<float>& storage) const
    {
        return vdbSumCube2x2(storage.vdbGrid, storage.vdbGridIndex, corner, weights);
    }

    int corner[3];
    alignas(16) float weights[8];
};
