#pragma once

#include "cdrutils/kd_tree.h"

#include <cfloat>
#include <cmath>

/// Where the ray `origin` + t * `direction`, relative to a sphere's centre, first meets the sphere beyond `tmin`.
/// `t` comes in as the nearest hit so far, and becomes the new one.
///
/// With `keepFarExit` a ray that is inside the sphere reports its exit even beyond `t`. The look of bubbles relies on
/// that: it hides much of what lies inside one.
inline CDRUtils::CdrKDTree::HitKind intersectSphere(const KUtils::Vector& direction, const KUtils::Vector& origin,
                                                    float radius2, float tmin, bool keepFarExit, float& t)
{
    using enum CDRUtils::CdrKDTree::HitKind;

    // The cross product keeps the discriminant exact for a small sphere far away.
    const float a = direction.lengthSqr();
    const float discriminant = a * radius2 - cross(origin, direction).lengthSqr();
    if (!(discriminant >= 0.0f))
        return Miss;

    // Each root in the form that does not cancel.
    const float h = dot(origin, direction);
    const float e = origin.lengthSqr() - radius2;
    const float s = h >= 0.0f ? -h - std::sqrt(discriminant) : std::sqrt(discriminant) - h;
    const float entry = h >= 0.0f ? s / a : e / s;
    const float exit = h >= 0.0f ? e / s : s / a;

    const bool enters = entry > tmin;
    const float hit = enters ? entry : exit;
    if (!(hit > tmin && hit < (keepFarExit && !enters ? FLT_MAX : t)))
        return Miss;
    t = hit;
    return enters ? Enter : Leave;
}

/// Three perpendicular unit axes, of which the unit vector `direction` is the last.
KUtils::Matrix makeOrthoBasis(const KUtils::Vector& direction);

/// What becomes of unpolarised light at a smooth surface.
struct Fresnel {
    float reflectance;
    float transmittedCosine;
    float transmittedSineSqr;

    bool isTotalReflection() const { return !(transmittedSineSqr < 1.0f); }
};

/// `index` is that of the far side over that of the near side. The sign of `cosine` does not matter.
Fresnel computeFresnel(float cosine, float index);
