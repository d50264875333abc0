/*
 * Sums up the points that a cone-shaped ray meets within a short stretch of depth, which become
 * one shading step. The tree search calls acceptInCone for its candidates, and each one taken can
 * shorten `ray_`, which narrows the search still under way. Sums and ray carry over, so an object
 * serves for one gather.
 */
#include "shaders/particles/point_gather.h"

using KUtils::sqr;

PointTC::PointTC(const RenderParticles& particles, const ParticleSettings& settings, const VolumeSegment& segment,
                 const Footprint& footprint, const PointLightCache* lights, bool wantsVelocity)
    : particles_(particles), lights_(lights), footprint_(footprint), alpha_(settings.ptAlpha),
      inverseDirectionLength_(segment.inverseDirectionLength), wantsVelocity_(wantsVelocity),
      ray_(segment.ray.origin, segment.ray.direction, segment.ray.t, segment.ray.tEnd)
{
    ray_.setCone(footprint.atOrigin + settings.ptSizeExtra, footprint.slope);
}

const PointTC::Gathered& PointTC::gather(const PointTree& tree)
{
    tree.findNearestInCone(ray_, this);
    return gathered_;
}

bool PointTC::acceptInCone(int point, float t, float)
{
    // Has to run first: it may reset the sums, and addLight needs the window's updated middle.
    if (!fitIntoWindow(t))
        return true;

    const RenderParticles::PointPRT& prt = particles_.points[point];
    // A point of size 0.1 in a footprint of 0.2 covers a quarter of it; with an alpha of 0.8 its
    // opacity is 0.2.
    const float opacity = KUtils::clampSafe(sqr(prt.size) / sqr(footprint_.at(t)), 0.0f, 1.0f) * alpha_;
    addLight(point, prt.position);
    if (wantsVelocity_)
        gathered_.velocitySum += particles_.velocities[point] * opacity;
    gathered_.opacitySum += opacity;
    // A product does not depend on the order of arrival: two points of 0.2 leave 0.64.
    gathered_.transparency *= 1.0f - opacity;
    ++gathered_.count;
    return true;
}

/// Points come in no particular order. One that lies well before those taken so far starts the window afresh.
bool PointTC::fitIntoWindow(float t)
{
    // The start is excluded, so a step that begins at a point's depth does not take that point
    // again. NaN fails too.
    if (!(t > ray_.tmin && t <= ray_.tmax))
        return false;

    const float nearest = std::min(gathered_.nearest, t);
    const float end = nearest + 2.0f * footprint_.at(nearest) * inverseDirectionLength_;
    // With a footprint of 0.05 and unit direction, a window from 10 ends at 10.1. A point at 9.8
    // moves the end to 9.9, so if one at 10.05 was taken, all sums are dropped.
    if (gathered_.farthest > end)
        gathered_ = {};
    gathered_.nearest = nearest;
    gathered_.farthest = std::max(gathered_.farthest, t);
    ray_.tmax = std::min(ray_.tmax, end);
    return true;
}

void PointTC::addLight(int point, const KUtils::Vector& position)
{
    if (const KUtils::Color* light = lights_ ? lights_->find(point) : nullptr) {
        gathered_.lightSum += *light;
        ++gathered_.litCount;
        return;
    }

    gathered_.unlitPositionSum += position;
    if (!lights_)
        return;
    const float distanceSqr = (position - ray_.at(gathered_.middle())).lengthSqr();
    if (distanceSqr < gathered_.nearestUnlitDistanceSqr) {
        gathered_.nearestUnlitDistanceSqr = distanceSqr;
        gathered_.nearestUnlit = point;
    }
}
