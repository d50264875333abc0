#pragma once

#include "cdrutils/kd_tree.h"

#include <array>
#include <vector>

namespace TestSupport {

/// A KD tree over triangles whose corners run counter-clockwise when seen from outside.
class TriangleTree : public CDRUtils::CdrKDTree {
public:
    using Triangle = std::array<KUtils::Vector, 3>;

    /// Adds the surface that `pointAt(i, j)` spans for i and j from 0 to `n`.
    template <class PointAt>
    void addSurface(int n, PointAt pointAt)
    {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                triangles.push_back({pointAt(i, j), pointAt(i + 1, j), pointAt(i + 1, j + 1)});
                triangles.push_back({pointAt(i, j), pointAt(i + 1, j + 1), pointAt(i, j + 1)});
            }
        }
    }

    /// Adds the cube [0, n]^3 in squares of size 1, with every corner passed through `place`.
    template <class Place>
    void addCube(int n, Place place)
    {
        for (int face = 0; face < 6; ++face) {
            const int axis = face / 2;
            const bool high = face % 2;
            addSurface(n, [&](int i, int j) {
                KUtils::Vector point = {};
                point[axis] = high ? float(n) : 0.0f;
                point[(axis + 1) % 3] = float(high ? i : j);
                point[(axis + 2) % 3] = float(high ? j : i);
                return place(point);
            });
        }
    }

    bool buildAll() { return build(int(triangles.size()), false, false, false); }

    KUtils::Box getBBox(int item) const override
    {
        KUtils::Box box = KUtils::Box::empty();
        for (const KUtils::Vector& corner : triangles[item])
            box += corner;
        return box;
    }

    /// The Moeller-Trumbore test, edges included.
    HitKind intersect(int item, Ray& ray, float) const override
    {
        const auto& [a, b, c] = triangles[item];
        const KUtils::Vector edge1 = b - a, edge2 = c - a, fromCorner = ray.origin - a;
        const KUtils::Vector p = cross(ray.dir, edge2), q = cross(fromCorner, edge1);
        const float determinant = dot(edge1, p);
        const float inverse = 1.0f / determinant;
        const float u = dot(fromCorner, p) * inverse, v = dot(ray.dir, q) * inverse;
        if (!(std::min({u, v, 1.0f - u - v}) >= 0.0f))
            return HitKind::Miss;
        const float t = dot(edge2, q) * inverse;
        if (!(t >= ray.tmin && t < ray.tmax))
            return HitKind::Miss;
        ray.tmax = t;
        return determinant > 0.0f ? HitKind::Enter : HitKind::Leave;
    }

    std::vector<Triangle> triangles;
};

} // namespace TestSupport
