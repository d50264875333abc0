#pragma once

#include "krael/ray.h"
#include "kutils/box.h"
#include "maxsdk/mesh.h"

#include <array>
#include <vector>

namespace Krender {

/// A ray prepared for tests against many boxes.
class BoxTest {
public:
    explicit BoxTest(const KUtils::RaySpan& ray);

    /// Whether the ray meets `box` between its start and `end`. Errs towards true.
    bool meets(const KUtils::Box& box, float end) const;

private:
    KUtils::Vector origin_;
    KUtils::Vector inverseDirection_;
    float start_;
};

/// A bounding-volume hierarchy over the faces of a mesh.
class TriangleTree {
public:
    struct Hit {
        int face = -1;
        float distance = 0.0f;
        KUtils::Vector weights{}; ///< Of the face's three corners.
    };

    explicit TriangleTree(const Mesh& mesh);

    const KUtils::Box& bounds() const { return nodes_.front().bounds; }

    /// Finds the nearest face beyond the ray's start and before its end; `hit` is left alone when there is none.
    bool intersect(const KUtils::RaySpan& ray, Hit& hit) const;

private:
    struct Triangle {
        std::array<KUtils::Vector, 3> corners;
        int face;
    };

    /// An inner node's first child follows it.
    struct Node {
        KUtils::Box bounds = KUtils::Box::empty();
        int first = 0; ///< Its first triangle, or else its second child.
        int count = 0; ///< 0 for an inner node.
    };

    void build(int first, int count);

    std::vector<Triangle> triangles_;
    std::vector<Node> nodes_;
};

} // namespace Krender
