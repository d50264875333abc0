#pragma once

#include "cdrutils/kd_tree.h"

#include <emmintrin.h>

namespace CDRUtils {

/// Tests the segment of one ray against many boxes. It follows the ray's `tmax` as hits lower it.
class RayClipper {
public:
    explicit RayClipper(const CdrKDTree::Ray& ray)
        : ray_(ray),
          // Moving the origin towards a plane is the same as widening the box, but is done once for all boxes.
          originForMinXY_(_mm_set_pd(double(ray.origin.y) + kMargin, double(ray.origin.x) + kMargin)),
          originForMaxXY_(_mm_set_pd(double(ray.origin.y) - kMargin, double(ray.origin.x) - kMargin)),
          invDirXY_(_mm_set_pd(ray.invDir.y, ray.invDir.x)), originForMinZ_(_mm_set_sd(double(ray.origin.z) + kMargin)),
          originForMaxZ_(_mm_set_sd(double(ray.origin.z) - kMargin)), invDirZ_(_mm_set_sd(ray.invDir.z))
    {}

    /// Errs on the side of a hit, so that a ray within a face of the box, or a flat box, is not missed.
    bool clipRay(const KUtils::Box& box) const
    {
        // x and y in the two lanes of one register, z in the low lane of another. _mm_min_pd(b, a) is std::min(a, b)
        // and _mm_max_pd(b, a) std::max(a, b), also where a value is not a number.
        const __m128d lowXY =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&box.pmin))));
        const __m128d highXY =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&box.pmax))));
        const __m128d lowZ = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(&box.pmin.z));
        const __m128d highZ = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(&box.pmax.z));
        const __m128d atMinXY = _mm_mul_pd(_mm_sub_pd(lowXY, originForMinXY_), invDirXY_);
        const __m128d atMaxXY = _mm_mul_pd(_mm_sub_pd(highXY, originForMaxXY_), invDirXY_);
        const __m128d atMinZ = _mm_mul_sd(_mm_sub_sd(lowZ, originForMinZ_), invDirZ_);
        const __m128d atMaxZ = _mm_mul_sd(_mm_sub_sd(highZ, originForMaxZ_), invDirZ_);
        const __m128d nearXY = _mm_min_pd(atMaxXY, atMinXY), farXY = _mm_max_pd(atMinXY, atMaxXY);
        const __m128d nearZ = _mm_min_sd(atMaxZ, atMinZ), farZ = _mm_max_sd(atMinZ, atMaxZ);

        __m128d tNear = _mm_set_sd(ray_.tmin), tFar = _mm_set_sd(ray_.tmax);
        tNear = _mm_max_sd(nearXY, tNear);
        tFar = _mm_min_sd(farXY, tFar);
        tNear = _mm_max_sd(_mm_unpackhi_pd(nearXY, nearXY), tNear);
        tFar = _mm_min_sd(_mm_unpackhi_pd(farXY, farXY), tFar);
        tNear = _mm_max_sd(nearZ, tNear);
        tFar = _mm_min_sd(farZ, tFar);
        return _mm_comige_sd(_mm_mul_sd(tFar, _mm_set_sd(kRoundingAllowance)), tNear);
    }

private:
    /// Applied in double: a float coordinate from 32 up would swallow it.
    static constexpr double kMargin = 1e-6;
    static constexpr double kRoundingAllowance = 1.0 + 0x1p-20;

    const CdrKDTree::Ray& ray_;
    __m128d originForMinXY_, originForMaxXY_, invDirXY_;
    __m128d originForMinZ_, originForMaxZ_, invDirZ_;
};

/// Hands `testItem` each item of `leaf` that `control` does not skip, after telling it that the leaf begins: the
/// leaf walk that the ray and the cone queries share.
template <class Leaf, class TestItem>
void forEachTestedItem(const Leaf& leaf, CdrKDTree::TraverseControl* control, TestItem&& testItem)
{
    if (control)
        control->beginLeaf();
    for (const int item : leaf.itemList()) {
        if (!control || !control->skipItem(item))
            testItem(item);
    }
}

} // namespace CDRUtils
