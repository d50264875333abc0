#pragma once

#include "cdrutils/kd_tree.h"
#include "volume/volume_shader.h"

#include <optional>

/// Finds, front to back, the pieces of a ray that a volume's gizmo keeps.
class GizmoWalk {
public:
    /// Distances along the world ray.
    struct Piece {
        float start;
        float end;
    };

    /// The volume must have a gizmo. Only `range` of the ray is of interest.
    GizmoWalk(const VolumeShader& volume, const KUtils::Vector& worldOrigin, const KUtils::Vector& worldDirection,
              Piece range, float time);

    /// The next piece, which is never empty and lies within the range; nothing after the last.
    std::optional<Piece> next();

private:
    struct Hit {
        float distance;
        bool entersKeptSpace;
    };

    std::optional<Hit> nextHit();
    std::optional<Piece> pieceUpTo(float end) const;

    const CDRUtils::CdrKDTree& tree_;
    const Piece range_;
    const float time_;
    const bool inverted_;
    CDRUtils::CdrKDTree::Ray ray_;
    CDRUtils::CdrKDTree::Skip previousTriangle_;
    int hitCount_ = 0;
    float pieceStart_;
    bool entered_ = false; ///< The last hit led into kept space.
    bool done_ = false;
};
