/*
 * Times a k-d tree against two libraries: nanoflann for building and for finding nearest points,
 * Embree for tracing rays through a mesh. Both sides get the same points, queries and rays, made
 * from fixed seeds, and run in turn. In the searches and the ray tracing, each side adds up its
 * distances while it is timed, and comparing the two sums afterwards shows whether both did the
 * same job. Building is timed without such a check.
 */
#include "bench/harness.h"
#include "bench/reference_scene.h"
#include "cdrutils/kd_tree.h"
#include "tests/support/triangle_tree.h"

#include <nanoflann.hpp>

#include <numeric>
#include <random>
#include <stdexcept>

using CDRUtils::CdrKDTree;
using KUtils::Vector;

namespace {

constexpr int kPointCount = 1'000'000;
constexpr int kQueryCount = 200'000;
constexpr int kNeighbors = 8;
constexpr int kReferenceLeafSize = 10;

/// Uniform in [-1, 1]^3.
std::vector<Vector> randomPoints(int count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<Vector> points(count);
    for (Vector& point : points)
        point = {coordinate(engine), coordinate(engine), coordinate(engine)};
    return points;
}

/// Neither side may win by skipping work.
void requireAgreement(double ours, double reference)
{
    // Written as a negated comparison so that a sum that is not a number fails too. A reference of
    // 1000 allows a difference of 1.
    if (!(std::abs(ours - reference) <= 1e-3 * reference))
        throw std::runtime_error("the results differ from the reference's");
}

// Supplies the points to the tree, which asks for them by index; `points` must therefore hold the
// kPointCount items that buildAll() announces.
struct PointTree final : CdrKDTree {
    Vector getCenter(int item) const override { return points[item]; }
    float dist2(int item, const Vector& point) const override { return (points[item] - point).lengthSqr(); }
    void buildAll() { build(kPointCount, false, false, true); }

    std::vector<Vector> points = randomPoints(kPointCount, 1);
};

// The method names are those nanoflann calls on its data source. Returning false for the box makes
// the library work it out from the points.
struct ReferencePoints {
    size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(size_t item, size_t axis) const { return points[item][axis]; }
    bool kdtree_get_bbox(auto&) const { return false; }

    explicit ReferencePoints(const std::vector<Vector>& source)
    {
        for (const Vector& point : source)
            points.push_back({point.x, point.y, point.z});
    }

    std::vector<std::array<float, 3>> points;
};

using ReferenceTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, ReferencePoints>, ReferencePoints, 3>;

Bench::Result build()
{
    PointTree tree;
    // The reference tree keeps a reference to these points, so they have to outlive it.
    const ReferencePoints points(tree.points);
    ReferenceTree reference(3, points, {kReferenceLeafSize});
    const auto [ours, theirs] = Bench::timeInTurn([&] { tree.buildAll(); }, [&] { reference.buildIndex(); });
    return Bench::milliseconds(ours, theirs);
}

Bench::Result nearest()
{
    PointTree tree;
    tree.buildAll();
    const ReferencePoints points(tree.points);
    ReferenceTree reference(3, points, {kReferenceLeafSize});
    reference.buildIndex();
    const std::vector<Vector> queries = randomPoints(kQueryCount, 2);

    double ourSum = 0.0, referenceSum = 0.0;
    const auto [ours, theirs] = Bench::timeInTurn(
        [&] {
            // The work runs many times, so each pass starts its sum afresh; what is left at the
            // end is the sum of one pass.
            ourSum = 0.0;
            for (const Vector& query : queries) {
                CdrKDTree::PT results[kNeighbors];
                tree.findNearest(query, results, kNeighbors, 1e17f);
                for (const CdrKDTree::PT& result : results)
                    ourSum += result.distSq;
            }
        },
        [&] {
            referenceSum = 0.0;
            for (const Vector& query : queries) {
                const float position[] = {query.x, query.y, query.z};
                uint32_t items[kNeighbors];
                float distances[kNeighbors];
                reference.knnSearch(position, kNeighbors, items, distances);
                for (const float distance : distances)
                    referenceSum += distance;
            }
        });
    requireAgreement(ourSum, referenceSum);
    return Bench::nanosecondsEach(ours, theirs, kQueryCount);
}

Bench::ReferenceScene referenceMesh(const std::vector<TestSupport::TriangleTree::Triangle>& triangles)
{
    return Bench::ReferenceScene(RTC_GEOMETRY_TYPE_TRIANGLE, [&](RTCGeometry mesh) {
        const size_t count = triangles.size();
        void* const corners =
            rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, sizeof(Vector), 3 * count);
        // Copies whole triangles into a buffer of corners, so a Triangle must be exactly three
        // Vectors without padding.
        std::ranges::copy(triangles, static_cast<TestSupport::TriangleTree::Triangle*>(corners));
        auto* const indices = static_cast<uint32_t*>(
            rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), count));
        // No corner is shared: triangle 2 takes corners 6, 7 and 8.
        std::iota(indices, indices + 3 * count, 0u);
    });
}

/// Rays from all around, aimed into the bounds of a bumpy ball of 101,568 triangles.
Bench::Result ray()
{
    // Six faces of 92 x 92 squares with two triangles each make 101,568.
    constexpr int kSquaresPerEdge = 92;
    // A ray starts 3 from the centre of a ball of radius 1 at most, so hits lie within 4 and well
    // before this end.
    constexpr float kEnd = 10.0f;
    TestSupport::TriangleTree tree;
    tree.addCube(kSquaresPerEdge, [](const Vector& corner) {
        const Vector p = normalize(corner - Vector(0.5f * kSquaresPerEdge));
        return p * (0.9f + 0.1f * std::sin(7.0f * p.x) * std::sin(5.0f * p.y) * std::sin(6.0f * p.z));
    });
    tree.buildAll();
    const Bench::ReferenceScene reference = referenceMesh(tree.triangles);

    std::vector<Vector> origins = randomPoints(kQueryCount, 3), directions = randomPoints(kQueryCount, 4);
    for (int i = 0; i < kQueryCount; ++i) {
        // The origins move onto a sphere of radius 3, outside the ball. `directions` holds target
        // points until the next line, which needs the moved origin.
        origins[i] = normalize(origins[i]) * 3.0f;
        directions[i] = normalize(directions[i] - origins[i]);
    }

    double ourSum = 0.0, referenceSum = 0.0;
    const auto [ours, theirs] = Bench::timeInTurn(
        [&] {
            ourSum = 0.0;
            for (int i = 0; i < kQueryCount; ++i) {
                CdrKDTree::Ray ray(origins[i], directions[i], 0.0f, kEnd);
                tree.traceRay(ray, nullptr, 0.0f);
                // A hit shortens tmax, so this adds the distance to it.
                ourSum += ray.tmax;
            }
        },
        [&] {
            referenceSum = 0.0;
            for (int i = 0; i < kQueryCount; ++i)
                referenceSum += reference.trace(origins[i], directions[i], kEnd);
        });
    requireAgreement(ourSum, referenceSum);
    return Bench::nanosecondsEach(ours, theirs, kQueryCount);
}

const Bench::Registration registered[] = {{"kdtree-build", build}, {"kdtree-nearest", nearest}, {"kdtree-ray", ray}};

} // namespace
