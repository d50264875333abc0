#pragma once

#include "host/renderer/triangle_tree.h"
#include "krael/context.h"
#include "maxsdk/node.h"

namespace Krender {

class SurfaceMaterial;

/// The mesh of one node, where it stands while the shutter is open.
class SceneMesh {
public:
    SceneMesh(INode& node, const Mesh& mesh, TimeValue open, TimeValue close);

    bool isVisibleTo(const KUtils::RayState& ray) const;

    /// Like `TriangleTree::intersect`, in world space.
    bool intersect(const KUtils::RaySpan& ray, float time, TriangleTree::Hit& hit) const;

    /// Its normals face the ray, and its point lies `clearance()` in front of the face.
    KUtils::SurfaceInfo describe(const KUtils::RayState& ray, const TriangleTree::Hit& hit) const;

    /// Far enough from a face that rounding cannot put a ray's start on its other side.
    float clearance() const { return clearance_; }

    const KUtils::Box& bounds() const { return bounds_; }
    SurfaceMaterial& material() const { return *material_; }

private:
    KUtils::Transform toObject(float time) const;
    KUtils::Vector smoothNormal(const TriangleTree::Hit& hit) const;

    INode* node_;
    SurfaceMaterial* material_;
    Mesh mesh_;
    TriangleTree tree_;
    std::array<KUtils::Transform, 2> toWorld_;
    KUtils::Transform toObjectAtOpen_;
    bool moves_;
    KUtils::Box bounds_;
    float clearance_;
};

} // namespace Krender
