/*
 * Finds where a ray first meets a mesh. The constructor copies the usable faces, and build()
 * partitions them in place so that each node covers one contiguous run of triangles_, with the
 * nodes stored depth first. intersect() walks the nodes with a small stack, lets BoxTest decide
 * which to enter and tries hitTriangle() on the triangles of the leaves.
 */
#include "host/renderer/triangle_tree.h"

#include "max/conversions.h"

#include <algorithm>
#include <optional>

namespace Krender {

using KUtils::Box;
using KUtils::kLargeFloat;
using KUtils::RaySpan;
using KUtils::Vector;

namespace {

constexpr int kLeafSize = 4;
// Also the size of the stack in intersect(), which grows by at most one entry per level. Even 2^31
// triangles are down to leaves of 4 after 29 splits, so at most 30 entries wait.
constexpr int kMaxDepth = 32; // Every split halves the count.

/// Möller and Trumbore's test. Triangles overlap by a hair, so that no ray slips between two of them.
std::optional<TriangleTree::Hit> hitTriangle(const std::array<Vector, 3>& corners, const RaySpan& ray)
{
    constexpr float kOverlap = 1e-6f;
    const Vector edge1 = corners[1] - corners[0];
    const Vector edge2 = corners[2] - corners[0];
    const Vector p = cross(ray.direction, edge2);
    // A ray parallel to the triangle divides by zero here; the weights become infinite or NaN and
    // fail the range test below.
    const float scale = 1.0f / dot(edge1, p);
    const Vector offset = ray.origin - corners[0];
    const Vector q = cross(offset, edge1);

    const float u = dot(offset, p) * scale;
    const float v = dot(ray.direction, q) * scale;
    const float t = dot(edge2, q) * scale;
    if (u >= -kOverlap && v >= -kOverlap && u + v <= 1.0f + kOverlap && t > ray.start && t < ray.end)
        return TriangleTree::Hit{.distance = t, .weights = {1.0f - u - v, u, v}};
    return std::nullopt;
}

} // namespace

BoxTest::BoxTest(const RaySpan& ray) : origin_(ray.origin), start_(ray.start)
{
    // The clamp turns the infinity of a zero component into a finite number, because infinity
    // times a zero offset would put a NaN into meets().
    for (int axis = 0; axis < 3; ++axis)
        inverseDirection_[axis] = KUtils::clampSafe(1.0f / ray.direction[axis], -kLargeFloat, kLargeFloat);
}

bool BoxTest::meets(const Box& box, float end) const
{
    const Vector low = mulPerAxis(box.pmin - origin_, inverseDirection_);
    const Vector high = mulPerAxis(box.pmax - origin_, inverseDirection_);
    const Vector entry = minPerAxis(low, high);
    const Vector exit = maxPerAxis(low, high);
    return std::max({start_, entry.x, entry.y, entry.z}) <= std::min({end, exit.x, exit.y, exit.z}) * 1.00001f;
}

TriangleTree::TriangleTree(const Mesh& mesh)
{
    for (int face = 0; face < mesh.getNumFaces(); ++face) {
        const auto corner = [&](int index) { return toVector(mesh.verts[mesh.faces[face].v[index]]); };
        // One NaN or infinite corner spoils the sum, so such a face never reaches the bounds or
        // the partitioning. `face` keeps the mesh's own numbering despite the gaps.
        if ((corner(0) + corner(1) + corner(2)).isFinite())
            triangles_.push_back({{corner(0), corner(1), corner(2)}, face});
    }
    build(0, int(triangles_.size()));
}

void TriangleTree::build(int first, int count)
{
    const size_t index = nodes_.size();
    const auto begin = triangles_.begin() + first;
    Node node{.first = first, .count = count};
    std::for_each(begin, begin + count, [&](const Triangle& triangle) {
        for (const Vector& corner : triangle.corners)
            node.bounds += corner;
    });
    nodes_.push_back(node);
    if (count <= kLeafSize)
        return;

    const Vector size = node.bounds.size();
    const int axis = size.x > size.y && size.x > size.z ? 0 : size.y > size.z ? 1 : 2;
    const int half = count / 2;
    std::ranges::nth_element(begin, begin + half, begin + count, {}, [axis](const Triangle& triangle) {
        return triangle.corners[0][axis] + triangle.corners[1][axis] + triangle.corners[2][axis];
    });
    build(first, half);
    // Looked up by index again, since the recursion may have reallocated nodes_. Of 9 triangles,
    // the first 4 become leaf 1 and the other 5 start at node 2, which is stored here.
    nodes_[index].first = int(nodes_.size());
    nodes_[index].count = 0;
    build(first + half, count - half);
}

bool TriangleTree::intersect(const RaySpan& wholeRay, Hit& hit) const
{
    RaySpan ray = wholeRay;
    const BoxTest test(ray);
    std::array<int, kMaxDepth> waiting;
    waiting[0] = 0;
    // An empty mesh still has a root, for bounds(), but its count of 0 would pass for an inner
    // node whose children do not exist.
    for (int depth = triangles_.empty() ? 0 : 1; depth > 0;) {
        const int index = waiting[--depth];
        const Node& node = nodes_[index];
        if (!test.meets(node.bounds, ray.end))
            continue;
        if (node.count == 0) {
            waiting[depth++] = node.first;
            waiting[depth++] = index + 1;
        }
        for (int i = node.first; i < node.first + node.count; ++i) {
            if (const std::optional<Hit> nearer = hitTriangle(triangles_[i].corners, ray)) {
                hit = *nearer;
                hit.face = triangles_[i].face;
                // From here on only nearer boxes and triangles count. As hitTriangle() accepts
                // nothing at the end itself, a shortened ray is proof of a hit.
                ray.end = hit.distance;
            }
        }
    }
    return ray.end < wholeRay.end;
}

} // namespace Krender
