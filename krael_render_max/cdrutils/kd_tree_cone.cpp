// The search of CdrKDTree within a cone around a ray.

#include "cdrutils/kd_tree.h"
#include "cdrutils/kd_tree_clip.h"

#include <array>
#include <cmath>

namespace CDRUtils {

using KUtils::Box;
using KUtils::sqr;
using KUtils::Vector;

namespace {

using Ray = CdrKDTree::Ray;

/// A point as the cone sees it.
struct ConePoint {
    ConePoint() = default;
    ConePoint(const Ray& ray, const Vector& point)
    {
        const Vector relative = point - ray.origin;
        t = dot(relative, ray.dir) * ray.invDirLen2;
        offset = relative - ray.dir * t;
    }

    float t;
    Vector offset; ///< From the axis, at right angles to it.
};

float radiusAt(const Ray& ray, float t)
{
    return ray.coneRadius + ray.coneSlope * t;
}

bool isWithinSegment(const Ray& ray, float t)
{
    return ray.tmin < t && t <= ray.tmax;
}

/// Covers a box that only the cone's flat end reaches, which no corner or edge gives away.
bool endReaches(const Ray& ray, float t, const Box& box)
{
    return boxDistanceSquared(box, ray.at(t)) <= sqr(radiusAt(ray, t));
}

/// Whether the sphere around the box lies clear of the endless cone. Most boxes that miss are settled by this.
bool isFarFromCone(const Ray& ray, const Box& box)
{
    constexpr float kSafety = 1.01f;
    const ConePoint center(ray, box.center());
    const float boxRadius = 0.5f * box.size().length();
    const float widening = std::abs(ray.coneSlope) * std::sqrt(ray.invDirLen2) * boxRadius;
    return center.offset.lengthSqr() > sqr(kSafety * (boxRadius + std::abs(radiusAt(ray, center.t)) + widening));
}

/// Whether the edge from `a` to `b` passes through the cone's surface, between the ends of the segment.
bool edgeCrossesCone(const Ray& ray, const ConePoint& a, const ConePoint& b)
{
    constexpr double kLeastQuadraticTerm = 1e-6;
    constexpr double kLeastLinearTerm = 1e-8;
    if (std::max(a.t, b.t) <= ray.tmin || std::min(a.t, b.t) > ray.tmax)
        return false;

    // |offset(s)|^2 = radius(s)^2 along the edge gives alpha s^2 + 2 beta s + gamma = 0.
    const Vector step = b.offset - a.offset;
    const double radius = radiusAt(ray, a.t);
    const double growth = ray.coneSlope * (b.t - a.t);
    const double alpha = step.lengthSqr() - sqr(growth);
    const double beta = dot(a.offset, step) - radius * growth;
    const double gamma = a.offset.lengthSqr() - sqr(radius);

    const auto counts = [&](double s) {
        const double t = a.t * (1.0 - s) + b.t * s;
        return s > 0.0 && s < 1.0 && t >= ray.tmin && t < ray.tmax;
    };
    if (std::abs(alpha) < kLeastQuadraticTerm)
        return std::abs(beta) >= kLeastLinearTerm && counts(-gamma / (2.0 * beta));
    const double discriminant = sqr(beta) - alpha * gamma;
    if (discriminant < 0.0)
        return false;
    const double root = std::sqrt(discriminant);
    return counts((root - beta) / alpha) || counts((-beta - root) / alpha);
}

bool outlineMeetsCone(const Ray& ray, const Box& box)
{
    std::array<ConePoint, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const ConePoint& corner = corners[i] = ConePoint(ray, box.corner(i));
        if (isWithinSegment(ray, corner.t) && corner.offset.lengthSqr() < sqr(radiusAt(ray, corner.t)))
            return true;
    }
    for (int i = 0; i < 8; ++i) {
        for (const int axisBit : {1, 2, 4}) {
            if (!(i & axisBit) && edgeCrossesCone(ray, corners[i], corners[i | axisBit]))
                return true;
        }
    }
    return false;
}

} // namespace

class CdrKDTree::ConeQuery {
public:
    ConeQuery(const CdrKDTree& tree, Ray& ray, TraverseControl* control)
        : tree_(tree), ray_(ray), clipper_(ray), control_(control)
    {}

    template <class Node>
    void findNearestInCone(const Node& node)
    {
        if (!mayIntersectCone(node.bounds))
            return;
        if (node.isLeaf()) {
            // A leaf too many would report its shared items once more. Points have none, and test faster than the box.
            if (tree_.kind_ == TreeKind::Points || intersectsCone(node.bounds))
                testItems(node);
            return;
        }

        // Unlike a ray, a cone can reach across a split that its axis never crosses.
        const int nearSide = node.sideOf(ray_.origin);
        findNearestInCone(node.child(nearSide));
        findNearestInCone(node.child(1 - nearSide));
    }

    int nearestItem = kNoItem;

private:
    /// Errs on the side of a hit: the axis against the box, widened by the cone's greatest radius beside it.
    bool mayIntersectCone(const Box& box) const
    {
        constexpr float kSafety = 1.01f;
        const Vector half = box.size() * 0.5f;
        const float middle = dot(box.center() - ray_.origin, ray_.dir) * ray_.invDirLen2;
        const float reach =
            (half.x * std::abs(ray_.dir.x) + half.y * std::abs(ray_.dir.y) + half.z * std::abs(ray_.dir.z)) *
            ray_.invDirLen2;
        const float radius = std::abs(radiusAt(ray_, middle)) + std::abs(ray_.coneSlope * reach);
        return clipper_.clipRay(box.widened(kSafety * radius));
    }

    bool intersectsCone(const Box& box) const
    {
        return clipper_.clipRay(box) || endReaches(ray_, ray_.tmin, box) || endReaches(ray_, ray_.tmax, box) ||
               (!isFarFromCone(ray_, box) && outlineMeetsCone(ray_, box));
    }

    void testItems(const KDNode& leaf)
    {
        forEachTestedItem(leaf, control_, [this](int item) { testItem(item); });
    }

    void testItem(int item)
    {
        const ConePoint center(ray_, tree_.getCenter(item));
        const float axisDistanceSquared = center.offset.lengthSqr();
        if (!(axisDistanceSquared <= sqr(radiusAt(ray_, center.t))))
            return;
        if (control_ && control_->acceptInCone(item, center.t, axisDistanceSquared))
            return;
        if (isWithinSegment(ray_, center.t)) {
            ray_.tmax = center.t;
            nearestItem = item;
        }
    }

    const CdrKDTree& tree_;
    Ray& ray_;
    const RayClipper clipper_;
    TraverseControl* const control_;
};

int CdrKDTree::findNearestInCone(Ray& ray, TraverseControl* control) const
{
    ConeQuery query(*this, ray, control);
    withRoot([&](const auto& root) { query.findNearestInCone(root); });
    return query.nearestItem;
}

} // namespace CDRUtils
