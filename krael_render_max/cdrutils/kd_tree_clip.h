#pragma once

#include "cdrutils/kd_tree.h"

namespace CDRUtils {

/// Tests the segment of one ray against many boxes. It follows the ray's `tmax` as hits lower it.
class RayClipper {
public:
    explicit RayClipper(const CdrKDTree::Ray& ray) : ray_(ray)
    {
        for (int axis = 0; axis < 3; ++axis) {
            // Moving the origin towards a plane is the same as widening the box, but is done once for all boxes.
            originForMin_[axis] = ray.origin[axis] + kMargin;
            originForMax_[axis] = ray.origin[axis] - kMargin;
            invDir_[axis] = ray.invDir[axis];
        }
    }

    /// Errs on the side of a hit, so that a ray within a face of the box, or a flat box, is not missed.
    bool clipRay(const KUtils::Box& box) const
    {
        double tNear = ray_.tmin;
        double tFar = ray_.tmax;
        const auto clipSlab = [&](int axis) {
            const double atMin = (box.pmin[axis] - originForMin_[axis]) * invDir_[axis];
            const double atMax = (box.pmax[axis] - originForMax_[axis]) * invDir_[axis];
            tNear = std::max(tNear, std::min(atMin, atMax));
            tFar = std::min(tFar, std::max(atMax, atMin));
        };
        clipSlab(0);
        clipSlab(1);
        clipSlab(2);
        return tFar * kRoundingAllowance >= tNear;
    }

private:
    /// Applied in double: a float coordinate from 32 up would swallow it.
    static constexpr double kMargin = 1e-6;
    static constexpr double kRoundingAllowance = 1.0 + 0x1p-20;

    const CdrKDTree::Ray& ray_;
    double originForMin_[3];
    double originForMax_[3];
    double invDir_[3];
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
