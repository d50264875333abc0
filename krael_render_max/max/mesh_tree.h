#pragma once

#include "cdrutils/kd_tree.h"
#include "maxsdk/node.h"
#include "maxsdk/notify.h"

/// A KD tree over a copy of a node's triangles, in the node's object space; its items are face indices.
///
/// The tree references its node, and so learns when the copy goes stale. Its users share it, and keep it alive by
/// referencing it in turn. Render threads may query it, but not while it is updated.
class MeshTreeMax final : public CDRUtils::CdrKDTree, public ReferenceTarget {
public:
    static constexpr Class_ID kClassId{0x18071679, 0x145247eb};

    /// The node's tree with that key, which tells several trees of one node apart. When there is none, a new and still
    /// empty one if `create` is set. Null for a null node, and when out of memory.
    static MeshTreeMax* getForNode(ReferenceTarget* node, bool create, int key);

    /// Brings the copy up to date for `t`. True when it was rebuilt; when memory runs out, the tree is left empty.
    bool Update(TimeValue t);

    const Mesh& mesh() const { return mesh_; }

    KUtils::Vector closestPoint(int face, const KUtils::Vector& point) const;

    KUtils::Box getBBox(int face) const override;
    float dist2(int face, const KUtils::Vector& point) const override;
    HitKind intersect(int face, Ray& ray, float time) const override;

    /// Blended from the render normals, and not normalised.
    KUtils::Vector getNormal(int face, const Ray& ray) const override;
    bool getTriangle(int face, std::span<KUtils::Vector, 3> corners) const override;

    Class_ID ClassID() override { return kClassId; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return node_; }
    RefResult NotifyRefChanged(const Interval& changed, ReferenceTarget* target, PartID& part, RefMessage message,
                               bool propagate) override;

private:
    class NodeListener;

    explicit MeshTreeMax(int key) : key_(key) {}

    static MeshTreeMax* from(ReferenceMaker& maker);
    static void onNodeNotify(void* param, NotifyInfo* info);

    void SetReference(int, ReferenceTarget* target) override { node_ = static_cast<INode*>(target); }
    void copyMesh(TimeValue t);
    Point3 renderNormal(int vertex, uint32_t smoothingGroups) const;

    int key_;
    bool stale_ = false;
    Interval validity_;
    Mesh mesh_;
    INode* node_ = nullptr;
};
