#pragma once

#include "cdrutils/kd_tree.h"
#include "max/conversions.h"
#include "maxsdk/mesh.h"

#include <array>

/// One face of a mesh, for a watertight ray test.
class MeshTreeTriangle {
public:
    using HitKind = CDRUtils::CdrKDTree::HitKind;
    using Ray = CDRUtils::CdrKDTree::Ray;

    MeshTreeTriangle(const Mesh& mesh, int face)
        : indices_(mesh.faces[face].v), corners_{toVector(mesh.verts[indices_[0]]), toVector(mesh.verts[indices_[1]]),
                                                 toVector(mesh.verts[indices_[2]])}
    {}

    const std::array<KUtils::Vector, 3>& corners() const { return corners_; }

    /// A hit within [ray.tmin, ray.tmax] becomes the ray's `tmax`.
    HitKind intersectRay(Ray& ray) const
    {
        const float ab = edgeValue(0, 1, ray);
        const float bc = edgeValue(1, 2, ray);
        if (ab * bc < 0.0f)
            return HitKind::Miss;
        const float ca = edgeValue(2, 0, ray);
        const float sum = ab + bc + ca;
        if (ca * (ab + bc) < 0.0f || sum == 0.0f)
            return HitKind::Miss;

        const float scale = 1.0f / sum;
        const KUtils::Vector hit = corners_[0] * (bc * scale) + corners_[1] * (ca * scale) + corners_[2] * (ab * scale);
        const float distance = dot(hit - ray.origin, ray.dir) / ray.dir.lengthSqr();
        if (!(distance >= ray.tmin && distance <= ray.tmax))
            return HitKind::Miss;
        ray.tmax = distance;
        return scale > 0.0f ? HitKind::Enter : HitKind::Leave;
    }

private:
    /// Its sign tells on which side of the edge the ray passes. It is always computed from the end with the lower
    /// index, so the two faces of an edge round alike and no ray slips between them.
    float edgeValue(int from, int to, const Ray& ray) const
    {
        const auto along = [&](const KUtils::Vector& p, const KUtils::Vector& q) {
            return dot(cross(q - p, p - ray.origin), ray.dir);
        };
        return indices_[to] < indices_[from] ? -along(corners_[to], corners_[from])
                                             : along(corners_[from], corners_[to]);
    }

    const int* indices_;
    std::array<KUtils::Vector, 3> corners_;
};
