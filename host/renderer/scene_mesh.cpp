/*
 * Keeps a node's mesh in object space and brings rays to it, so the triangle tree is built once
 * even for a moving node. The constructor takes the transforms at shutter open and close; queries
 * blend them by the ray's time, 0 being open and 1 close. `intersect` finds a face and `describe`
 * turns that hit into world-space shading data.
 */
#include "host/renderer/scene_mesh.h"

#include "host/renderer/surface_material.h"
#include "max/conversions.h"

#include <algorithm>

namespace Krender {

using KUtils::Transform;
using KUtils::Vector;

// The initialisers build on each other and so depend on the order in which the members are
// declared: the tree and `toWorld_` must precede `toObjectAtOpen_`, `moves_` and `bounds_`.
SceneMesh::SceneMesh(INode& node, const Mesh& mesh, TimeValue open, TimeValue close)
    : node_(&node), material_(&SurfaceMaterial::of(&node)), mesh_(mesh),
      tree_(mesh), toWorld_{toTransform(node.GetObjectTM(open)), toTransform(node.GetObjectTM(close))},
      toObjectAtOpen_(inverse(toWorld_[0])), moves_(toWorld_[0] != toWorld_[1]),
      bounds_(transformBox(toWorld_[0], tree_.bounds()))
{
    mesh_.buildRenderNormals();
    bounds_ += transformBox(toWorld_[1], tree_.bounds());
    // Float rounding grows with the distance from the world's origin, and so does this: a corner
    // 1000 units away gives 0.004.
    clearance_ = 4e-6f * std::max(bounds_.pmin.length(), bounds_.pmax.length());
    bounds_ = bounds_.widened(clearance_);
}

bool SceneMesh::isVisibleTo(const KUtils::RayState& ray) const
{
    if (ray.flags.has(KUtils::RayFlag::Shadow))
        return node_->CastShadows();
    // A node hidden from the camera still shows up in reflections, refractions and probes.
    return node_->GetPrimaryVisibility() || !ray.isCameraRay() || ray.flags.has(KUtils::RayFlag::Probe);
}

Transform SceneMesh::toObject(float time) const
{
    return moves_ ? inverse(lerp(toWorld_[0], toWorld_[1], time)) : toObjectAtOpen_;
}

bool SceneMesh::intersect(const KUtils::RaySpan& ray, float time, TriangleTree::Hit& hit) const
{
    const Transform transform = toObject(time);
    // The direction is not normalised again, so distances mean the same in both spaces. In a node
    // scaled by 2, a unit direction becomes 0.5 long, and a face 3 local units away is hit at 6,
    // its world distance.
    return tree_.intersect({transform * ray.origin, transform.m * ray.direction, ray.start, ray.end}, hit);
}

Vector SceneMesh::smoothNormal(const TriangleTree::Hit& hit) const
{
    const Face& face = mesh_.faces[hit.face];
    Vector normal{};
    for (int corner = 0; corner < 3; ++corner) {
        for (const RNormal& candidate : mesh_.getRVert(face.v[corner])) {
            // A vertex has one normal for each set of smoothing groups that meets there, and only
            // those sharing a group with the face count.
            if (candidate.smGroup & face.smGroup)
                normal += toVector(candidate.normal) * hit.weights[corner];
        }
    }
    // A face without smoothing groups matches no normal, and is shaded flat.
    return normal == Vector{} ? toVector(mesh_.FaceNormal(hit.face)) : normal;
}

KUtils::SurfaceInfo SceneMesh::describe(const KUtils::RayState& ray, const TriangleTree::Hit& hit) const
{
    Vector local{};
    for (int corner = 0; corner < 3; ++corner)
        local += toVector(mesh_.verts[mesh_.faces[hit.face].v[corner]]) * hit.weights[corner];

    // Normals need the inverse transpose of the object-to-world matrix to stay perpendicular under
    // uneven scaling. `toObject` is already the inverse.
    const KUtils::Matrix normalToWorld = transpose(toObject(ray.time).m);
    const Vector outward = normalizeOrZero(normalToWorld * toVector(mesh_.FaceNormal(hit.face)));
    const bool backFace = dot(outward, ray.direction) > 0.0f;
    const float side = backFace ? -1.0f : 1.0f;
    return {.shadeable = material_,
            .object = this,
            .distance = hit.distance,
            .point = lerp(toWorld_[0], toWorld_[1], moves_ ? ray.time : 0.0f) * local + outward * (side * clearance_),
            .normal = normalizeOrZero(normalToWorld * smoothNormal(hit)) * side,
            .geometricNormal = outward * side,
            .backFace = backFace};
}

} // namespace Krender
