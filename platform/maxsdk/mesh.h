#pragma once

#include "maxsdk/point3.h"
#include "maxsdk/tab.h"

#include <cstdint>
#include <span>

/// A triangle, counter-clockwise seen from outside. Faces that share a smoothing-group bit are shaded as one surface.
struct Face {
    int v[3] = {};
    uint32_t smGroup = 0;
};

/// The corners of one face in a map channel.
struct TVFace {
    int t[3] = {};
};

/// A vertex's unit normal for the faces of some smoothing groups.
struct RNormal {
    Point3 normal;
    uint32_t smGroup = 0;
};

/// Bits of `Mesh::DeepCopy`'s channel mask.
inline constexpr uint32_t kTopologyChannel = 0x1;
inline constexpr uint32_t kGeometryChannel = 0x2;
inline constexpr uint32_t kTexmapChannel = 0x4;
inline constexpr uint32_t kDisplayChannel = 0x80;

/// A triangle mesh with one channel of texture coordinates.
class Mesh : public MaxHeapOperators {
public:
    static constexpr int kTextureMapChannel = 1;

    Tab<Point3> verts;
    Tab<Face> faces;
    Tab<Point3> tVerts;
    Tab<TVFace> tvFaces; ///< Empty, or one for each face.

    int getNumFaces() const { return faces.Count(); }

    bool mapSupport(int channel) const { return channel == kTextureMapChannel && tvFaces.Count() > 0; }
    const Point3* mapVerts(int /*channel*/) const { return tVerts.begin(); }
    const TVFace* mapFaces(int /*channel*/) const { return tvFaces.begin(); }

    /// Takes over the channels of `source` that the mask names, and drops the render normals.
    void DeepCopy(const Mesh& source, uint32_t channels);
    void FreeAll();

    /// The unit normal of a face; zero for a degenerate one.
    Point3 FaceNormal(int face) const;

    /// The barycentric coordinates of `point` projected onto a face's plane; all -1 for a degenerate face.
    Point3 BaryCoords(int face, const Point3& point) const;

    /// Gives each vertex one normal for every set of its faces that are joined by smoothing groups.
    /// Faces without a smoothing group add none.
    void buildRenderNormals();

    /// Empty before `buildRenderNormals`.
    std::span<const RNormal> getRVert(int vertex) const;

    /// The edges that belong to one face only, each as 3 * face + side.
    Tab<int> FindOpenEdges() const;

private:
    Tab<RNormal> normals_;
    Tab<int> firstNormal_; ///< For each vertex, and one more for the end.
};

/// A closed box whose six sides each have a smoothing group of their own.
Mesh MakeBoxMesh(const Box3& box);

/// A closed, smooth sphere with `segments` faces round the equator.
Mesh MakeSphereMesh(const Point3& center, float radius, int segments);
