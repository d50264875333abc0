#pragma once

#include "maxsdk/matrix3.h"

#include <emmintrin.h>

class CindraFrameData;

/// The maps between world space and a frame's grid coordinates, where cell (i, j, k) sits at (i, j, k).
/// Operators run once for each particle, so they keep one of these and invert matrices only when something moved.
class GridSpace {
public:
    void update(const Matrix3& objectToWorld, const CindraFrameData& frame);

    Point3 toGrid(const Point3& worldPosition) const { return worldToGrid_.point(worldPosition); }
    Point3 toWorld(const Point3& gridPosition) const { return gridToWorld_.point(gridPosition); }
    Point3 directionToWorld(const Point3& gridDirection) const { return gridToWorld_.direction(gridDirection); }

private:
    /// A transform with each row in the lanes of one vector, so that a particle's transform takes three products of
    /// whole rows. The rows add up in the order of `Matrix3`'s own, to the same result.
    class Rows {
    public:
        explicit Rows(const Matrix3& matrix);

        Point3 direction(const Point3& v) const { return toPoint3(directionLanes(v)); }
        Point3 point(const Point3& p) const { return toPoint3(_mm_add_ps(directionLanes(p), row(3))); }

    private:
        __m128 row(int index) const { return _mm_loadu_ps(rows_[index]); }

        /// x and y come in one load, so that a vector just stored as a pair, as a call returns one, is taken
        /// straight from the store.
        __m128 directionLanes(const Point3& v) const
        {
            const __m128 pair = _mm_castsi128_ps(_mm_loadu_si64(&v.x));
            const __m128 x = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(0, 0, 0, 0));
            const __m128 y = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 1, 1, 1));
            const __m128 xy = _mm_add_ps(_mm_mul_ps(row(0), x), _mm_mul_ps(row(1), y));
            return _mm_add_ps(xy, _mm_mul_ps(row(2), _mm_set1_ps(v.z)));
        }

        static Point3 toPoint3(__m128 lanes)
        {
            return {_mm_cvtss_f32(lanes), _mm_cvtss_f32(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1))),
                    _mm_cvtss_f32(_mm_movehl_ps(lanes, lanes))};
        }

        float rows_[4][4]; ///< The fourth lane of each row is 0.
    };

    Matrix3 objectToWorld_;
    Matrix3 objectToGrid_;
    Rows worldToGrid_{Matrix3()};
    Rows gridToWorld_{Matrix3()};
};
