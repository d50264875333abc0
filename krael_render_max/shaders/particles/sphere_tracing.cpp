// The surfaces that overlapping spheres make: all of them, walls between cells, or only the outer skin.

#include "shaders/particles/particle_trees.h"

#include <cmath>

using KUtils::Vector;

namespace {

/// a t^2 + 2 b t + c. In double, because walls come from the differences of large coefficients.
struct Quadratic {
    double a, b, c;

    Quadratic operator-(const Quadratic& q) const { return {a - q.a, b - q.b, c - q.c}; }
    Quadratic operator-() const { return {-a, -b, -c}; }
};

double preciseDot(const Vector& u, const Vector& v)
{
    return double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z;
}

/// A point belongs to the sphere whose weight * (1 - distance^2 / radius^2) is greatest there. This is the negative of
/// that along a ray.
Quadratic cellField(const RenderParticles::PRT& sphere, const Vector& origin, const Vector& direction)
{
    const double scale = double(sphere.weight) / sphere.radius2;
    return {scale * preciseDot(direction, direction), scale * preciseDot(origin, direction),
            scale * preciseDot(origin, origin) - sphere.weight};
}

/// The next root of the difference of two cell fields; not beyond `tmin` when there is none. `onWall` says that the
/// ray stands on one of the roots.
float findWall(Quadratic q, float tmin, bool onWall)
{
    constexpr double kFlat = 1e-6;
    if (std::abs(q.a) <= kFlat)
        return q.b == 0.0 ? tmin : float(-q.c / (2.0 * q.b));

    if (q.a < 0.0)
        q = -q;
    const double discriminant = q.b * q.b - q.a * q.c;
    if (discriminant < 0.0 || (onWall && q.a * tmin + q.b > 0.0))
        return tmin;
    const double root = std::sqrt(discriminant);
    const auto first = float((-q.b - root) / q.a);
    return !onWall && first > tmin ? first : float((root - q.b) / q.a);
}

} // namespace

int SphereTree::findContainingSphere(const Vector& point, float time) const
{
    int owner = kNoItem;
    float greatest = 0.0f;
    for (const int sphere : findLeaf(point)) {
        const RenderParticles::PRT& prt = particles_.spheres[sphere];
        const float depth = 1.0f - (point - getParticlePosition(sphere, time)).lengthSqr() / prt.radius2;
        if (depth > 0.0f && depth * prt.weight > greatest) {
            greatest = depth * prt.weight;
            owner = sphere;
        }
    }
    return owner;
}

bool SphereTree::isInsideAnother(const Vector& point, int sphere, float time) const
{
    return std::ranges::any_of(findLeaf(point), [&](int other) {
        return other != sphere &&
               (point - getParticlePosition(other, time)).lengthSqr() < particles_.spheres[other].radius2;
    });
}

/// Replaces `hit` by the first wall of its cell that lies before it, among those with the spheres around it.
bool SphereTree::findNearerWall(const Ray& ray, float time, int previous, Hit& hit) const
{
    const auto fieldOf = [&](int sphere) {
        return cellField(particles_.spheres[sphere], ray.origin - getParticlePosition(sphere, time), ray.dir);
    };
    const Quadratic own = fieldOf(hit.cur);
    for (const int other : findLeaf(hit.point)) {
        if (other == hit.cur)
            continue;
        const float t = findWall(own - fieldOf(other), ray.tmin, other == previous);
        if (t > ray.tmin && t < hit.distance) {
            hit.distance = t;
            hit.next = other;
        }
    }
    if (hit.next == kNoItem)
        return false;

    // Not the fields' gradient, which would divide by the squared radii; existing foam is shaded with this.
    hit.point = ray.at(hit.distance);
    const auto outwards = [&](int sphere) {
        const RenderParticles::PRT& prt = particles_.spheres[sphere];
        return (hit.point - getParticlePosition(sphere, time)) * (prt.radius2 * prt.weight);
    };
    hit.normal = outwards(hit.cur) - outwards(hit.next);
    return true;
}

bool SphereTree::traceSphereTree(Ray ray, float time, int cur, int previous, Hit& hit) const
{
    const ParticleMode mode = settings_.mode;
    const bool everySurfaceCounts = cur == kNoItem || (mode != ParticleMode::Cells && mode != ParticleMode::Drops);

    for (Ray search = ray;; search.tmin = hit.distance, search.tmax = ray.tmax) {
        HitKind kind = HitKind::Miss;
        const int sphere = traceRay(search, nullptr, time, &kind);
        if (sphere == kNoItem || search.tmax > ray.tmax)
            return false;
        hit = {.cur = cur, .distance = search.tmax, .point = ray.at(search.tmax)};
        hit.normal = hit.point - getParticlePosition(sphere, time);

        if (everySurfaceCounts) {
            const bool startedInside = cur == kNoItem && kind == HitKind::Leave;
            (startedInside ? hit.cur : hit.next) = sphere;
            break;
        }
        if (kind == HitKind::Enter)
            continue;
        if (mode == ParticleMode::Cells && (findNearerWall(ray, time, previous, hit) || sphere == cur))
            break;
        if (mode == ParticleMode::Drops && !isInsideAnother(hit.point, sphere, time)) {
            hit.cur = sphere;
            break;
        }
    }

    hit.normal = normalize(hit.normal);
    if (!hit.normal.isFinite() || hit.normal == Vector{}) // The sphere is lost in the rounding of its position.
        hit.normal = -normalize(ray.dir);
    return true;
}
