#include "volume/gizmo_walk.h"

#include "cdrutils/log.h"

using CDRUtils::CdrKDTree;
using KUtils::Vector;

namespace {

/// The search starts this far before the range, so that it cannot miss a face that lies on the grid's wall.
/// Distances along the tree's ray are greater than the world's by as much.
constexpr float kHeadStart = 1.0f;

constexpr int kMaxHits = 10000;
constexpr int kSuspiciousHits = 9990;

} // namespace

GizmoWalk::GizmoWalk(const VolumeShader& volume, const Vector& worldOrigin, const Vector& worldDirection, Piece range,
                     float time)
    : tree_(*volume.gizmoTree), range_(range), time_(time), inverted_(volume.flags.has(VolumeFlag::InvertGizmo)),
      pieceStart_(range.start)
{
    const KUtils::Transform worldToGizmo = volume.getGizmoInverse(time);
    const Vector direction = worldToGizmo.m * worldDirection;
    ray_ = {worldToGizmo * worldOrigin - direction * kHeadStart, direction, range.start, KUtils::kLargeFloat};
}

// The ray is followed past the range's end: the first face beyond is what tells that the range lay inside.
std::optional<GizmoWalk::Piece> GizmoWalk::next()
{
    while (!done_) {
        const std::optional<Hit> hit = nextHit();
        if (!hit) {
            done_ = true;
            const bool missedInvertedGizmo = inverted_ && hitCount_ == 0;
            return entered_ || missedInvertedGizmo ? pieceUpTo(range_.end) : std::nullopt;
        }

        done_ = hit->distance >= range_.end;
        if (hit->entersKeptSpace) {
            if (!std::exchange(entered_, true))
                pieceStart_ = hit->distance;
            if (done_)
                return pieceUpTo(range_.end);
        } else {
            const std::optional<Piece> piece = pieceUpTo(hit->distance);
            entered_ = false;
            pieceStart_ = hit->distance;
            if (piece)
                return piece;
        }
    }
    return std::nullopt;
}

std::optional<GizmoWalk::Hit> GizmoWalk::nextHit()
{
    constexpr float kRelativeNudge = 1e-6f;
    if (!ray_.origin.isFinite() || !ray_.dir.isFinite()) // A gizmo scaled to nothing.
        return std::nullopt;

    CdrKDTree::HitKind kind = CdrKDTree::HitKind::Miss;
    ray_.tmax = KUtils::kLargeFloat;
    const int triangle = tree_.traceRay(ray_, &previousTriangle_, time_, &kind);
    if (triangle == CdrKDTree::kNoItem)
        return std::nullopt;

    const float distance = ray_.tmax;
    if (hitCount_ > kSuspiciousHits)
        CDRUtils::logMessage("#BuildSegments: potential infinite loop gmaxt:%g trg:%d\n", distance, triangle);
    if (hitCount_ == kMaxHits)
        return std::nullopt;
    ++hitCount_;

    previousTriangle_.skipId = triangle;
    if (distance > ray_.tmin) {
        ray_.tmin = distance;
    } else {
        CDRUtils::logMessage("#BuildSegments: potential infinite loop mint>=maxt: %g %g \n", ray_.tmin, distance);
        ray_.tmin = advanceDistance(ray_.tmin, distance * kRelativeNudge);
    }
    return Hit{distance - kHeadStart, (kind == CdrKDTree::HitKind::Enter) != inverted_};
}

std::optional<GizmoWalk::Piece> GizmoWalk::pieceUpTo(float end) const
{
    const Piece piece{std::max(pieceStart_, range_.start), std::min(end, range_.end)};
    return piece.start < piece.end ? std::optional(piece) : std::nullopt;
}
