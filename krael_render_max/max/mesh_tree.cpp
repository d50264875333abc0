/*
 * Answers a KD tree's questions about single faces from a private copy of a node's triangles.
 * Notifications only mark the copy stale; Update() then copies the mesh, builds the tree and
 * prepares the render normals. The queries don't check the copy's age, so Update() has to run for
 * the wanted time first. getNormal() also needs the ray as intersect() left it, since it takes the
 * hit point from `tmax`.
 */
#include "max/mesh_tree.h"

#include "cdrutils/log.h"
#include "max/mesh_tree_triangle.h"
#include "max/render_abort.h"

#include <cfloat>
#include <memory>

using KUtils::Vector;

namespace {

Vector closestOnSegment(const Vector& start, const Vector& end, const Vector& point)
{
    const Vector edge = end - start;
    const float lengthSqr = edge.lengthSqr();
    // A segment without length would divide zero by zero, so its start is the answer. The clamp
    // keeps the result between the ends: from (0,0,0) to (4,0,0), the point (6,1,0) gives 24 / 16
    // = 1.5, cut to 1, the end.
    return lengthSqr > 0.0f ? start + edge * std::clamp(dot(edge, point - start) / lengthSqr, 0.0f, 1.0f) : start;
}

} // namespace

/// Listens from the first tree until this module is unloaded.
class MeshTreeMax::NodeListener {
public:
    NodeListener() { RegisterNotification(onNodeNotify, nullptr, Notification::NodeObjectReplaced); }
    ~NodeListener() { UnRegisterNotification(onNodeNotify, nullptr, Notification::NodeObjectReplaced); }
};

MeshTreeMax* MeshTreeMax::from(ReferenceMaker& maker)
{
    return maker.ClassID() == kClassId ? static_cast<MeshTreeMax*>(&maker) : nullptr;
}

MeshTreeMax* MeshTreeMax::getForNode(ReferenceTarget* node, bool create, int key)
{
    if (!node)
        return nullptr;
    // Each tree references its node and so turns up among the node's dependents; no separate list
    // is kept.
    DependentIterator dependents(node);
    while (ReferenceMaker* dependent = dependents.Next())
        if (MeshTreeMax* tree = from(*dependent); tree && tree->key_ == key)
            return tree;
    if (!create)
        return nullptr;

    static const NodeListener listener;
    std::unique_ptr<MeshTreeMax> tree(new MeshTreeMax(key));
    return tree && tree->ReplaceReference(0, node) == RefResult::Succeed ? tree.release() : nullptr;
}

void MeshTreeMax::onNodeNotify(void*, NotifyInfo* info)
{
    DependentIterator dependents(static_cast<INode*>(info->callParam));
    while (ReferenceMaker* dependent = dependents.Next())
        if (MeshTreeMax* tree = from(*dependent))
            tree->stale_ = true;
}

RefResult MeshTreeMax::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID&, RefMessage message, bool)
{
    switch (message) {
    case RefMessage::TargetDeleted:
        return RefResult::AutoDelete;
    case RefMessage::Change:
        stale_ |= target == node_;
        break;
    case RefMessage::RefDeleted: {
        // Once its last user leaves, the tree counts as stale. With two users, the second Next()
        // finds the one that stays, and the flag is left as it was.
        DependentIterator users(this);
        users.Next(); // The one that is leaving.
        stale_ |= users.Next() == nullptr;
        break;
    }
    }
    return RefResult::Succeed;
}

bool MeshTreeMax::Update(TimeValue t)
{
    // A copy without faces never counts as current. This covers a new tree, whose stale_ is still
    // false, and one whose last build failed.
    if (!stale_ && mesh_.getNumFaces() > 0 && validity_.InInterval(t))
        return false;

    // The tree's items are indices into mesh_, so they have to go before the faces do.
    clear();
    copyMesh(t);
    stale_ = false;
    if (!build(mesh_.getNumFaces(), false, true, false)) {
        constexpr char kOutOfMemory[] = "MeshTreeMax::Update out of memory";
        CDRUtils::logMessage("%s\n", kOutOfMemory);
        requestRenderAbort(kOutOfMemory); // Without its tree, the mesh would cut nothing and pass for cut.
        clear();
        mesh_.FreeAll(); // So that the next update tries again.
        return false;
    }
    mesh_.buildRenderNormals();
    return true;
}

void MeshTreeMax::copyMesh(TimeValue t)
{
    mesh_.FreeAll();
    Object* object = node_ ? node_->EvalWorldState(t).obj : nullptr;
    if (!object)
        return;
    validity_ = object->ObjectValidity(t);
    auto* triangles = static_cast<TriObject*>(object->ConvertToType(t, triObjectClassID));
    if (!triangles)
        return;
    mesh_.DeepCopy(triangles->GetMesh(), kTopologyChannel | kGeometryChannel | kTexmapChannel | kDisplayChannel);
    // The conversion may hand back the object itself, which is not ours to delete; only a
    // temporary one is.
    if (triangles != object)
        triangles->DeleteMe();
}

KUtils::Box MeshTreeMax::getBBox(int face) const
{
    KUtils::Box box = KUtils::Box::empty();
    for (const int vertex : mesh_.faces[face].v)
        box += toVector(mesh_.verts[vertex]);
    return box;
}

Vector MeshTreeMax::closestPoint(int face, const Vector& point) const
{
    constexpr float kWeightSumTolerance = 0.001f;

    const std::array<Vector, 3> corners = MeshTreeTriangle(mesh_, face).corners();
    const Point3 weights = mesh_.BaryCoords(face, toPoint3(point));
    // The comparison is negated so that NaN weights end up here too.
    if (!(std::abs(weights.x + weights.y + weights.z - 1.0f) < kWeightSumTolerance))
        return corners[0]; // A degenerate face.

    const Vector projected = corners[0] * weights.x + corners[1] * weights.y + corners[2] * weights.z;
    Vector closest = projected;
    float closestSqr = FLT_MAX;
    for (int i = 0; i < 3; ++i) {
        // A negative weight puts the projection beyond the edge opposite that corner: (-0.2, 0.5,
        // 0.7) tests only the edge between corners 1 and 2. Of two such edges the nearer wins;
        // with none, the projection itself is the answer.
        if (weights[i] >= 0.0f)
            continue;
        const Vector onEdge = closestOnSegment(corners[(i + 1) % 3], corners[(i + 2) % 3], projected);
        if (const float distanceSqr = (onEdge - point).lengthSqr(); distanceSqr < closestSqr) {
            closest = onEdge;
            closestSqr = distanceSqr;
        }
    }
    return closest;
}

float MeshTreeMax::dist2(int face, const Vector& point) const
{
    return (closestPoint(face, point) - point).lengthSqr();
}

MeshTreeMax::HitKind MeshTreeMax::intersect(int face, Ray& ray, float) const
{
    return MeshTreeTriangle(mesh_, face).intersectRay(ray);
}

Point3 MeshTreeMax::renderNormal(int vertex, uint32_t smoothingGroups) const
{
    const std::span<const RNormal> normals = mesh_.getRVert(vertex);
    Point3 sum;
    // A vertex's only normal counts whatever its groups; of several, those that share a group with
    // the face are added up.
    for (const RNormal& normal : normals)
        if (normals.size() == 1 || (normal.smGroup & smoothingGroups))
            sum += normal.normal;
    return sum;
}

Vector MeshTreeMax::getNormal(int face, const Ray& ray) const
{
    if (mesh_.getNumFaces() == 0)
        return {1.0f, 0.0f, 0.0f};
    const Face& hitFace = mesh_.faces[face];
    if (hitFace.smGroup == 0) // Faceted: the vertices' normals are those of its neighbours, if any.
        return toVector(mesh_.FaceNormal(face));

    const Point3 weights = mesh_.BaryCoords(face, toPoint3(ray.at(ray.tmax)));
    Point3 normal;
    for (int i = 0; i < 3; ++i)
        normal += renderNormal(hitFace.v[i], hitFace.smGroup) * weights[i];
    return toVector(normal);
}

bool MeshTreeMax::getTriangle(int face, std::span<Vector, 3> corners) const
{
    if (face < 0 || face >= mesh_.getNumFaces())
        return false;
    std::ranges::copy(MeshTreeTriangle(mesh_, face).corners(), corners.begin());
    return true;
}
