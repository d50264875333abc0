/*
 * Checks the tree that answers ray and nearest-point queries on a node's mesh, first against brute
 * force and known shapes, then for how it follows changes of its node. The tests pass a mesh to
 * treeOf, which puts it into the scene and updates the tree; their queries then go to the tree it
 * returns. Random input comes from one generator with its default seed, so a failure repeats. A
 * change of the node takes effect at the next Update, whose result tells whether the tree was
 * rebuilt.
 */
#include "max/conversions.h"
#include "max/mesh_tree.h"
#include "maxsdk/core.h"
#include "tests/support/heap.h"

#include <algorithm>
#include <random>

namespace {

using KUtils::Vector;
using HitKind = MeshTreeMax::HitKind;
using Ray = MeshTreeMax::Ray;

struct MeshTree : testing::Test {
    // The scene is emptied in the destructor's body, before the members go. leaks is declared
    // first and so destroyed last, when the objects of the test are gone.
    ~MeshTree() override { GetCOREInterface()->ResetScene(); }

    MeshTreeMax& treeOf(Mesh mesh)
    {
        node = GetCOREInterface()->CreateObjectNode(new TriObject(std::move(mesh)));
        MeshTreeMax& tree = *MeshTreeMax::getForNode(node, true, 0);
        EXPECT_TRUE(tree.Update(0));
        return tree;
    }

    Vector randomPoint(float extent)
    {
        std::uniform_real_distribution<float> coordinate(-extent, extent);
        return {coordinate(random), coordinate(random), coordinate(random)};
    }

    TestSupport::LeakCheck leaks;
    INode* node = nullptr;
    std::mt19937 random;
};

/// The exact distance from a point to a triangle: to its plane when the point lies over it, else to its nearest edge.
float distanceToTriangle(const Vector& p, const Vector& a, const Vector& b, const Vector& c)
{
    // Clamps the projection to the segment. From (0, 0, 0) to (2, 0, 0), the point (3, 1, 0)
    // projects to 6 / 4 = 1.5, becomes 1 and so is measured from the end (2, 0, 0). The edge must
    // have a length.
    const auto toSegment = [&](const Vector& from, const Vector& to) {
        const Vector edge = to - from;
        return (from + edge * std::clamp(dot(p - from, edge) / edge.lengthSqr(), 0.0f, 1.0f) - p).length();
    };
    const Vector normal = cross(b - a, c - a);
    // Turning the triangle's winding round flips both the cross product and normal, so the test
    // holds for either order of corners.
    const auto inside = [&](const Vector& from, const Vector& to) {
        return dot(cross(to - from, p - from), normal) >= 0;
    };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return std::abs(dot(p - a, normal)) / normal.length();
    return std::min({toSegment(a, b), toSegment(b, c), toSegment(c, a)});
}

struct TriangleSoup : MeshTree {
    TriangleSoup()
    {
        for (int face = 0; face < 200; ++face) {
            const Vector center = randomPoint(5);
            for (int corner = 0; corner < 3; ++corner)
                soup.verts.Append(toPoint3(center + randomPoint(1.5f)));
            // Faces share no vertices, which is what corner() counts on: face 2 has vertices 6, 7
            // and 8.
            soup.faces.Append({{3 * face, 3 * face + 1, 3 * face + 2}});
        }
    }

    Vector corner(int face, int i) const { return toVector(soup.verts[3 * face + i]); }

    Mesh soup;
};

TEST_F(TriangleSoup, NearestHitsMatchBruteForce)
{
    const MeshTreeMax& tree = treeOf(soup);

    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        Ray ray(randomPoint(6), normalize(randomPoint(1)), 0, 100);
        float expected = ray.tmax;
        for (int face = 0; face < soup.getNumFaces(); ++face) {
            const Vector normal = toVector(soup.FaceNormal(face));
            // A ray parallel to the face divides by 0, and the infinite or NaN t fails the
            // comparisons below.
            const float t = dot(corner(face, 0) - ray.origin, normal) / dot(ray.dir, normal);
            const Point3 weights = soup.BaryCoords(face, toPoint3(ray.at(t)));
            if (t >= 0 && t < expected && std::min({weights.x, weights.y, weights.z}) >= 0)
                expected = t;
        }
        hits += tree.traceRay(ray, nullptr, 0) != MeshTreeMax::kNoItem;
        EXPECT_NEAR(ray.tmax, expected, 1e-4f);
    }
    // A miss leaves tmax at 100, equal to expected, so enough rays must hit for the comparison to
    // mean anything.
    EXPECT_GT(hits, 50);
}

TEST_F(TriangleSoup, NearestPointsMatchBruteForce)
{
    const MeshTreeMax& tree = treeOf(soup);
    for (int i = 0; i < 300; ++i) {
        const Vector point = randomPoint(8);
        float expected = KUtils::kLargeFloat;
        for (int face = 0; face < soup.getNumFaces(); ++face)
            expected = std::min(expected, distanceToTriangle(point, corner(face, 0), corner(face, 1), corner(face, 2)));
        MeshTreeMax::PT nearest{};
        ASSERT_EQ(tree.findNearest(point, &nearest, 1, 100), 1);
        EXPECT_NEAR(std::sqrt(nearest.distSq), expected, 1e-5f);
    }
}

TEST_F(MeshTree, TheNearestFaceOfABoxIsAsFarAsTheBox)
{
    const MeshTreeMax& tree = treeOf(MakeBoxMesh({{-1, -2, -3}, {1, 2, 3}}));
    for (int i = 0; i < 300; ++i) {
        const Vector point = randomPoint(8);
        const float expected = boxDistanceSquared({{-1, -2, -3}, {1, 2, 3}}, point);
        MeshTreeMax::PT nearest{};
        ASSERT_EQ(tree.findNearest(point, &nearest, 1, 100), 1);
        // Inside the box boxDistanceSquared gives 0 while the nearest face is still some way off,
        // so those points are not compared.
        EXPECT_TRUE(expected == 0 || std::abs(std::sqrt(nearest.distSq) - std::sqrt(expected)) < 1e-5f);
    }
}

TEST_F(MeshTree, NoRayEscapesAClosedMeshThroughAnEdge)
{
    const MeshTreeMax& tree = treeOf(MakeSphereMesh({0.3f, 0.1f, 0.2f}, 7, 16));
    const Mesh& mesh = tree.mesh();
    for (const Face& face : mesh.faces) {
        for (const float along : {0.1f, 0.5f, 0.77f}) {
            const Vector origin = randomPoint(3);
            const Vector onEdge = toVector(KUtils::lerp(mesh.verts[face.v[0]], mesh.verts[face.v[1]], along));
            // The direction is not normalised: it reaches from the origin to the edge, which puts
            // the hit at t = 1.
            Ray ray(origin, onEdge - origin, 0, 100);
            HitKind kind = HitKind::Miss;
            tree.traceRay(ray, nullptr, 0, &kind);
            ASSERT_EQ(kind, HitKind::Leave);
            EXPECT_NEAR(ray.tmax, 1, 1e-4f);
        }
    }
}

TEST_F(MeshTree, NormalsAreSmoothWithinASmoothingGroupAndFlatAcrossGroups)
{
    const auto normalAt = [](const MeshTreeMax& tree, const Vector& from) {
        Ray ray(from, -from, 0, 1);
        HitKind kind = HitKind::Miss;
        const int face = tree.traceRay(ray, nullptr, 0, &kind);
        EXPECT_EQ(kind, HitKind::Enter);
        return normalize(tree.getNormal(face, ray));
    };
    const Vector from(9, 2, 3);
    EXPECT_GT(dot(normalAt(treeOf(MakeSphereMesh({}, 1, 16)), from), normalize(from)), 0.9995f);

    Mesh box = MakeBoxMesh({{-1, -1, -1}, {1, 1, 1}});
    EXPECT_NEAR(normalAt(treeOf(box), from).x, 1, 1e-6f);
    for (Face& face : box.faces)
        face.smGroup = 0;
    EXPECT_NEAR(normalAt(treeOf(box), from).x, 1, 1e-6f);
}

TEST_F(MeshTree, IsSharedByKeyAndRebuiltOnlyWhenItsNodeChanges)
{
    MeshTreeMax& tree = treeOf(MakeBoxMesh({{}, {1, 1, 1}}));
    EXPECT_EQ(MeshTreeMax::getForNode(node, false, 0), &tree);
    EXPECT_EQ(MeshTreeMax::getForNode(node, false, 1), nullptr);
    EXPECT_NE(MeshTreeMax::getForNode(node, true, 1), &tree);
    EXPECT_FALSE(tree.Update(160));

    auto& object = static_cast<TriObject&>(*node->GetObjectRef());
    object.GetMesh() = MakeBoxMesh({{}, {2, 2, 2}});
    object.NotifyDependents(kForever, kPartAll, RefMessage::Change);
    EXPECT_TRUE(tree.Update(0));
    // The point lies outside the unit box and inside the larger one, so it tells the new mesh from
    // the old.
    EXPECT_TRUE(tree.isPointInside({1.5f, 1.2f, 1.5f}, 0));

    node->SetObjectRef(new Object); // It has no triangles.
    EXPECT_TRUE(tree.Update(0));
    EXPECT_FALSE(tree.isPointInside({1.5f, 1.2f, 1.5f}, 0));
}

TEST_F(MeshTree, IsEmptyAfterRunningOutOfMemoryAndThenTriesAgain)
{
    MeshTreeMax& tree = treeOf(MakeBoxMesh({{}, {2, 2, 2}}));
    // Puts the tree out of date; without a change Update would have nothing to rebuild.
    node->SetNodeTM(0, {});
    {
        const TestSupport::FailAllocation failure(1, true);
        EXPECT_FALSE(tree.Update(0));
    }
    EXPECT_FALSE(tree.isPointInside({1.5f, 1.2f, 1.5f}, 0));
    // The failed Update left the tree due for a rebuild, so this one works without another change
    // of the node.
    EXPECT_TRUE(tree.Update(0));
    EXPECT_TRUE(tree.isPointInside({1.5f, 1.2f, 1.5f}, 0));
}

} // namespace
