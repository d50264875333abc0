// Cutting the isosurface with a mesh, whose own faces close the cut.

#include "cdrutils/kd_tree.h"
#include "cdrutils/log.h"
#include "shaders/ray_data.h"

#include <algorithm>
#include <cmath>

using CDRUtils::CdrKDTree;
using KUtils::Vector;

namespace {

constexpr int kMaxRestarts = 100;

/// In cells: the tolerance of all comparisons between distances.
constexpr float kMargin = 0.01f;

/// Lets a query see only the faces of one side, and not the one that it has just passed.
class SideSel final : public CdrKDTree::TraverseControl {
public:
    explicit SideSel(CdrKDTree::HitKind side) : wanted(side) {}

    bool accept(int item, float, CdrKDTree::HitKind kind) override { return kind != wanted || item == passed; }

    int passed = CdrKDTree::kNoItem;
    CdrKDTree::HitKind wanted;
};

/// Near an outline a smoothed normal may face the wrong way. It is then laid across the ray.
Vector faceNormal(const CdrKDTree& mesh, int face, const CdrKDTree::Ray& ray, CdrKDTree::HitKind side)
{
    constexpr float kTilt = 1e-5f;
    const Vector normal = mesh.getNormal(face, ray);
    if ((dot(normal, ray.dir) > 0.0f) == (side == CdrKDTree::HitKind::Leave))
        return normal;
    return normalize(normalizeOrZero(cross(ray.dir, cross(normal, ray.dir))) + normalize(ray.dir) * kTilt);
}

/// The hit lies just outside the visible solid, so that the rays which leave it do not meet the same face at once.
float distanceOffFace(float face, bool leaving, const KUtils::Ray& ray, float margin)
{
    const float limit = ray.limit();
    const float middle = (limit + ray.start) / 2.0f;
    if (leaving) {
        const float beyond = face + 2.0f * margin;
        if (beyond < limit)
            return beyond;
        return limit - margin < ray.start ? middle : limit - margin;
    }
    const float before = face - 2.0f * margin;
    if (before > ray.start)
        return before;
    return ray.start + margin > ray.end ? middle : ray.start + margin;
}

} // namespace

bool VolumeShaderKrael::processIsosurfaceCutter(RayData& data, const KUtils::Ray& ray, bool crossingFound,
                                                bool startsInside) const
{
    VolumeSegment& segment = data.segment;
    const float time = segment.isosurface.time;
    const float margin = kMargin * segment.inverseDirectionLength;
    const float limit = ray.limit();
    const bool inverted = flags.has(VolumeFlag::InvertGizmo);
    const bool leaving = data.side == Crossing::Leaving;

    SideSel selector(leaving != inverted ? CdrKDTree::HitKind::Leave : CdrKDTree::HitKind::Enter);
    CdrKDTree::Ray query(gizmoInverse[0] * ray.origin, gizmoInverse[0].m * ray.direction,
                         leaving ? ray.start - margin : ray.start, limit);

    for (int restarts = 0; restarts <= kMaxRestarts; ++restarts) {
        if (crossingFound && isKeptByCutter(query.at(segment.ray.tEnd), time))
            return true;
        if (!crossingFound && !startsInside)
            return false;

        query.tmax = leaving ? limit - margin : limit + margin;
        const int face = gizmoTree->traceRay(query, &selector, time);
        if (face == CdrKDTree::kNoItem)
            return false;

        const float distance = std::min(query.tmax, limit);
        if (leaving || isLiquidAt(segment.ray.at(distance), time)) {
            const Vector normal = faceNormal(*gizmoTree, face, query, selector.wanted);
            data.normal = inverted ? -normal : normal;
            segment.isosurface.cutterFace = true;
            segment.ray.tEnd = distanceOffFace(distance, leaving, ray, margin);
            return true;
        }
        if (std::abs(distance - limit) < margin / 2.0f)
            return false;

        // The ray enters the kept region through empty space, so the liquid may still begin further on.
        // Where it enters through an edge, the faces on both sides of it must be left behind.
        selector.passed = face;
        query.tmin = std::nextafter(distance, KUtils::kLargeFloat);
        crossingFound = searchIsosurface(data, distance, limit, nullptr);
    }

    CDRUtils::logMessage("[ERROR] Isosurface Cutter infinite loop!!!\n");
    return false;
}
