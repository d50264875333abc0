/*
 * Builds, copies and measures triangle meshes. The box and sphere makers fill `verts` and `faces`
 * through addQuad. buildRenderNormals merges face normals per vertex and packs them into
 * `normals_`, with `firstNormal_` marking each vertex's share for getRVert. Editing `verts` or
 * `faces` does not update these normals, so they must be built again afterwards.
 */
#include "maxsdk/mesh.h"

#include <map>
#include <numbers>
#include <vector>

namespace {

/// Adds a face's normal to a vertex, merging every normal that shares a smoothing group with it.
void addNormal(std::vector<RNormal>& normals, RNormal added)
{
    // Entries of one vertex never share a group, because each one that meets the new face is taken
    // out and folded into it. Entries with masks 1 and 2 plus a face with mask 3 leave a single
    // entry with mask 3.
    const uint32_t faceGroups = added.smGroup;
    std::erase_if(normals, [&](const RNormal& other) {
        if ((other.smGroup & faceGroups) == 0)
            return false;
        added = {added.normal + other.normal, added.smGroup | other.smGroup};
        return true;
    });
    normals.push_back(added);
}

// Splits a quad along its a-c diagonal and keeps the winding. A half with two equal neighbouring
// corners is dropped, which turns the quads at a sphere's poles into single triangles.
void addQuad(Mesh& mesh, int a, int b, int c, int d, uint32_t smGroup)
{
    if (a != b && b != c)
        mesh.faces.Append({{a, b, c}, smGroup});
    if (c != d && d != a)
        mesh.faces.Append({{c, d, a}, smGroup});
}

} // namespace

void Mesh::DeepCopy(const Mesh& source, uint32_t channels)
{
    if (channels & kTopologyChannel)
        faces = source.faces;
    if (channels & kGeometryChannel)
        verts = source.verts;
    if (channels & kTexmapChannel) {
        tVerts = source.tVerts;
        tvFaces = source.tvFaces;
    }
    // Render normals belong to the old vertices and faces, so getRVert answers empty until they
    // are rebuilt.
    normals_ = {};
    firstNormal_ = {};
}

void Mesh::FreeAll()
{
    *this = {};
}

Point3 Mesh::FaceNormal(int face) const
{
    const int* v = faces[face].v;
    return Normalize(CrossProd(verts[v[1]] - verts[v[0]], verts[v[2]] - verts[v[0]]));
}

Point3 Mesh::BaryCoords(int face, const Point3& point) const
{
    const int* v = faces[face].v;
    const Point3 ab = verts[v[1]] - verts[v[0]];
    const Point3 ac = verts[v[2]] - verts[v[0]];
    const Point3 ap = point - verts[v[0]];
    const Point3 normal = CrossProd(ab, ac);
    const float area2 = LengthSquared(normal);
    if (area2 == 0.0f)
        return {-1.0f, -1.0f, -1.0f};
    // Dividing by the squared length lets `normal` stay unnormalized. For corners (0,0,0),
    // (1,0,0), (0,1,0) and point (0.25, 0.5, 3), b is 0.25 and c is 0.5; the height of 3 drops
    // out.
    const float b = DotProd(CrossProd(ap, ac), normal) / area2;
    const float c = DotProd(CrossProd(ab, ap), normal) / area2;
    return {1.0f - b - c, b, c};
}

void Mesh::buildRenderNormals()
{
    std::vector<std::vector<RNormal>> byVertex(static_cast<size_t>(verts.Count()));
    for (int face = 0; face < faces.Count(); ++face)
        if (const uint32_t groups = faces[face].smGroup)
            for (const int vertex : faces[face].v)
                addNormal(byVertex[static_cast<size_t>(vertex)], {FaceNormal(face), groups});

    normals_ = {};
    // Vertex v owns the entries from firstNormal_[v] up to firstNormal_[v + 1]: vertices with 2, 0
    // and 1 normals give 0, 2, 2, 3.
    firstNormal_ = {0};
    for (const std::vector<RNormal>& normals : byVertex) {
        for (const RNormal& sum : normals)
            normals_.Append({Normalize(sum.normal), sum.smGroup});
        firstNormal_.Append(normals_.Count());
    }
}

std::span<const RNormal> Mesh::getRVert(int vertex) const
{
    if (vertex + 1 >= firstNormal_.Count())
        return {};
    return {normals_.begin() + firstNormal_[vertex], normals_.begin() + firstNormal_[vertex + 1]};
}

Tab<int> Mesh::FindOpenEdges() const
{
    const auto ends = [this](int edge) -> std::pair<int, int> {
        return std::minmax(faces[edge / 3].v[edge % 3], faces[edge / 3].v[(edge + 1) % 3]);
    };
    // Sorted end points give an edge the same key whichever way a face runs along it. An edge
    // shared by three faces is not open either.
    std::map<std::pair<int, int>, int> uses;
    for (int edge = 0; edge < 3 * faces.Count(); ++edge)
        ++uses[ends(edge)];

    Tab<int> open;
    for (int edge = 0; edge < 3 * faces.Count(); ++edge)
        if (uses[ends(edge)] == 1)
            open.Append(edge);
    return open;
}

Mesh MakeBoxMesh(const Box3& box)
{
    Mesh mesh;
    // Bits 1, 2 and 4 of the corner number pick the maximum in x, y and z, so corner 5 is (max,
    // min, max).
    for (int corner = 0; corner < 8; ++corner)
        mesh.verts.Append({(corner & 1 ? box.pmax : box.pmin).x, (corner & 2 ? box.pmax : box.pmin).y,
                           (corner & 4 ? box.pmax : box.pmin).z});

    constexpr int kSides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    uint32_t smGroup = 1;
    for (const auto& side : kSides)
        addQuad(mesh, side[0], side[1], side[2], side[3], std::exchange(smGroup, smGroup << 1));
    return mesh;
}

Mesh MakeSphereMesh(const Point3& center, float radius, int segments)
{
    segments = std::max(segments, 4);
    const int bands = segments / 2;

    // Ring 0 and ring `bands` are the poles, one vertex each.
    const auto vertex = [=](int ring, int segment) {
        // With 8 segments and 4 bands, ring 1 starts at vertex 1, segment 8 wraps to segment 0,
        // and the last pole is vertex 25.
        return ring == 0 ? 0 : 1 + (ring - 1) * segments + (ring == bands ? 0 : segment % segments);
    };
    Mesh mesh;
    if (!mesh.verts.SetCount(vertex(bands, 0) + 1))
        return mesh;
    for (int ring = 0; ring <= bands; ++ring) {
        const float polar = std::numbers::pi_v<float> * float(ring) / float(bands);
        for (int segment = 0; segment < segments; ++segment) {
            const float azimuth = 2.0f * std::numbers::pi_v<float> * float(segment) / float(segments);
            const Point3 unit(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                              std::cos(polar));
            mesh.verts[vertex(ring, segment)] = center + unit * radius;
            if (ring < bands)
                addQuad(mesh, vertex(ring, segment), vertex(ring + 1, segment), vertex(ring + 1, segment + 1),
                        vertex(ring, segment + 1), 1);
        }
    }
    return mesh;
}
