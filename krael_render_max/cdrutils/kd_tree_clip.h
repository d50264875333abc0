#pragma once

#include "cdrutils/kd_tree.h"

#include <emmintrin.h>

namespace CDRUtils {

/// Tests the segment of one ray against many boxes. It follows the ray's `tmax` as hits lower it.
class RayClipper {
public:
    explicit RayClipper(const CdrKDTree::Ray& ray)
        : ray_(ray), invDirXY_(_mm_set_pd(ray.invDir.y, ray.invDir.x)), invDirZ_(_mm_set_sd(ray.invDir.z)),
          // A box's lower face is nearer where the ray runs upwards (or has no direction at all).
          lowerIsNearXY_(_mm_cmpge_pd(invDirXY_, _mm_setzero_pd())),
          lowerIsNearZ_(_mm_cmpge_sd(invDirZ_, _mm_setzero_pd()))
    {
        // Moving the origin towards a face is the same as widening the box, but is done once for all boxes.
        const __m128d xy = _mm_cvtps_pd(_mm_set_ps(0.0f, 0.0f, ray.origin.y, ray.origin.x));
        const __m128d z = _mm_set_sd(ray.origin.z);
        const __m128d margin = _mm_set1_pd(kMargin);
        const __m128d towardsLowerXY = _mm_add_pd(xy, margin), towardsUpperXY = _mm_sub_pd(xy, margin);
        const __m128d towardsLowerZ = _mm_add_sd(z, margin), towardsUpperZ = _mm_sub_sd(z, margin);
        nearOriginXY_ = select(lowerIsNearXY_, towardsLowerXY, towardsUpperXY);
        farOriginXY_ = select(lowerIsNearXY_, towardsUpperXY, towardsLowerXY);
        nearOriginZ_ = select(lowerIsNearZ_, towardsLowerZ, towardsUpperZ);
        farOriginZ_ = select(lowerIsNearZ_, towardsUpperZ, towardsLowerZ);
    }

    /// Errs on the side of a hit, so that a ray within a face of the box, or a flat box, is not missed. A box whose
    /// lower corner lies above its upper one, such as an empty tree's, is met by no ray.
    bool clipRay(const KUtils::Box& box) const
    {
        // In double, x and y in the two lanes of one register, z in the low lane of another.
        const __m128d lowerXY =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&box.pmin))));
        const __m128d upperXY =
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&box.pmax))));
        const __m128d lowerZ = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(&box.pmin.z));
        const __m128d upperZ = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(&box.pmax.z));
        const __m128d nearXY = at(select(lowerIsNearXY_, lowerXY, upperXY), nearOriginXY_, invDirXY_);
        const __m128d farXY = at(select(lowerIsNearXY_, upperXY, lowerXY), farOriginXY_, invDirXY_);
        const __m128d nearZ = _mm_mul_sd(_mm_sub_sd(select(lowerIsNearZ_, lowerZ, upperZ), nearOriginZ_), invDirZ_);
        const __m128d farZ = _mm_mul_sd(_mm_sub_sd(select(lowerIsNearZ_, upperZ, lowerZ), farOriginZ_), invDirZ_);

        // x, then y, then z, as std::max(tNear, near) and std::min(tFar, far) would take them.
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

    static __m128d select(__m128d mask, __m128d whereSet, __m128d elsewhere)
    {
        return _mm_or_pd(_mm_and_pd(mask, whereSet), _mm_andnot_pd(mask, elsewhere));
    }

    static __m128d at(__m128d face, __m128d origin, __m128d invDir)
    {
        return _mm_mul_pd(_mm_sub_pd(face, origin), invDir);
    }

    const CdrKDTree::Ray& ray_;
    __m128d invDirXY_, invDirZ_;
    __m128d lowerIsNearXY_, lowerIsNearZ_; ///< All bits set where true.
    __m128d nearOriginXY_, farOriginXY_, nearOriginZ_, farOriginZ_;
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
