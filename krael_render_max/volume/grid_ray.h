#pragma once

#include "kutils/box.h"
#include "kutils/numeric.h"
#include "kutils/transform.h"

#include <cmath>
#include <cstdint>
#include <limits>

/// The stretch [t, tEnd] of a ray in a volume's grid space.
///
/// The direction is not normalised after the transform, so a distance names the same point in world, grid and
/// gizmo space.
struct GridRay {
    KUtils::Vector origin;
    KUtils::Vector direction;
    KUtils::Vector inverseDirection; ///< Finite, so that slab tests never multiply 0 by infinity.
    uint32_t signMask;               ///< Bit i is set when the ray runs down axis i.
    float t;                         ///< The start; a march moves it along.
    float tEnd;

    /// Where a ray crosses the two faces of a box that are normal to one axis.
    struct Slab {
        float entry;
        float exit;
    };

    /// Carries a world ray into grid space.
    static GridRay make(const KUtils::Transform& worldToGrid, const KUtils::Vector& worldOrigin,
                        const KUtils::Vector& worldDirection, float t, float tEnd)
    {
        const auto invert = [](float d) {
            return KUtils::clampSafe(1.0f / d, -KUtils::kLargeFloat, KUtils::kLargeFloat);
        };
        const KUtils::Vector direction = worldToGrid.m * worldDirection;
        const KUtils::Vector inverse(invert(direction.x), invert(direction.y), invert(direction.z));
        const uint32_t signMask = (inverse.x < 0.0f) | (inverse.y < 0.0f) << 1 | (inverse.z < 0.0f) << 2;
        return {worldToGrid * worldOrigin, direction, inverse, signMask, t, tEnd};
    }

    KUtils::Vector at(float distance) const { return origin + direction * distance; }

    /// False for what a singular transform or a broken camera leaves.
    bool isFinite() const { return origin.isFinite() && direction.isFinite(); }

    Slab slab(const KUtils::Box& box, int axis) const
    {
        const float low = (box.pmin[axis] - origin[axis]) * inverseDirection[axis];
        const float high = (box.pmax[axis] - origin[axis]) * inverseDirection[axis];
        return signMask >> axis & 1 ? Slab{high, low} : Slab{low, high};
    }

    /// Narrows [t, tEnd] to the part inside `box`. A miss leaves `t` beyond `tEnd`.
    void narrowTo(const KUtils::Box& box)
    {
#pragma GCC unroll 3
        for (int axis = 0; axis < 3; ++axis) {
            const Slab crossing = slab(box, axis);
            t = crossing.entry > t ? crossing.entry : t;
            tEnd = crossing.exit < tEnd ? crossing.exit : tEnd;
        }
    }

    /// The same, but false when the ray misses the box, only grazes it or is not finite.
    bool clipTo(const KUtils::Box& box)
    {
        constexpr float kShortestCrossing = 1e-6f;
        narrowTo(box);
        return tEnd - t >= kShortestCrossing && isFinite();
    }
};

/// `t` + `step`, and at least the next float, so that a march ends even where its step is lost in rounding.
inline float advanceDistance(float t, float step)
{
    const float next = t + step;
    return next > t ? next : std::nextafter(t, std::numeric_limits<float>::infinity());
}

/// The last of `t`, advanceDistance(`t`, `step`), advanceDistance of that, and so on, that does not pass `limit`:
/// bit for bit where stepping one at a time would stop, without taking the steps. `t` itself when the first step
/// passes `limit`. `step` must be positive and finite.
float lastDistanceUpTo(float t, float step, float limit);
