/*
 * Checks the tree against plain loops over the same items. SphereTree supplies the geometry
 * through virtual methods and records progress reports, RayCheck keeps the expected hits, and
 * expectNearestOfAFullSort() does the like for nearest items. Order matters: buildAs() sets the
 * motion that intersect() uses, so a RayCheck must be made after the build and used before another
 * kind is built. Dice starts from a fixed seed, so a run repeats the same scenes. Other tests
 * cover aborted builds, failed allocations, cones, empty trees and fixed leaf contents.
 */
#include "cdrutils/kd_tree.h"
#include "tests/support/heap.h"
#include "tests/support/thread_pool.h"
#include "tests/support/triangle_tree.h"

#include <gmock/gmock.h>

#include <climits>
#include <random>
#include <set>

using CDRUtils::CdrKDTree;
using KUtils::Box;
using KUtils::sqr;
using KUtils::Vector;
using HitKind = CdrKDTree::HitKind;
using Ray = CdrKDTree::Ray;

namespace {

enum class Kind { Boxes, MotionBlur, Points };
constexpr Kind kAllKinds[] = {Kind::Boxes, Kind::MotionBlur, Kind::Points};

class Dice {
public:
    // Dropping 8 of the 32 random bits leaves 24, which a float holds exactly, so the factor lies
    // in [0, 1).
    float between(float low, float high) { return low + (high - low) * float(engine_() >> 8) * 0x1p-24f; }
    Vector inCube(float low, float high) { return {between(low, high), between(low, high), between(low, high)}; }

private:
    std::mt19937 engine_{7};
};

/// Spheres in the unit cube. At time t, from -1 to 1, each has moved by t * `motion`.
struct SphereTree : CdrKDTree {
    explicit SphereTree(int count = 0)
    {
        Dice dice;
        for (int i = 0; i < count; ++i)
            centers.push_back(dice.inCube(0.0f, 1.0f));
    }

    bool buildAs(Kind kind, bool threaded = false)
    {
        // Set before build(), because getStretch() depends on it. Clearing the reports lets
        // abortAtReport count from the start of this build.
        motion = kind == Kind::MotionBlur ? Vector(0.06f, 0.05f, 0.04f) : Vector(0.0f);
        reports.clear();
        return build(count(), kind == Kind::MotionBlur, threaded, kind == Kind::Points);
    }

    int count() const { return int(centers.size()); }
    // The box at time 0 alone; the way travelled is described only by getStretch().
    Box getBBox(int item) const override { return Box::around(centers[item], radius); }
    Vector getCenter(int item) const override { return centers[item]; }

    KUtils::Transform getStretch(int item) const override
    {
        // Half axes of a slanted box round the whole path: time runs from -1 to 1, so the half
        // length is the motion plus one radius. The motion must be neither zero nor parallel to z,
        // or the cross product vanishes.
        const Vector along = normalize(motion), across = normalize(cross(along, {0.0f, 0.0f, 1.0f}));
        return {{{motion + along * radius, across * radius, cross(along, across) * radius}}, centers[item]};
    }

    HitKind intersect(int item, Ray& ray, float time) const override
    {
        ++intersectCalls;
        const Vector toCenter = centers[item] + motion * time - ray.origin;
        // Distances along the ray count in lengths of ray.dir, which need not be 1, hence the
        // division by the squared length in both lines.
        const float middle = dot(toCenter, ray.dir) / ray.dir.lengthSqr();
        const float halfChordSquared = (sqr(radius) - (toCenter - ray.dir * middle).lengthSqr()) / ray.dir.lengthSqr();
        // Written as a negation so that a NaN counts as a miss too.
        if (!(halfChordSquared >= 0.0f))
            return HitKind::Miss;
        // The near side comes first; the far side counts when the ray starts inside, as from x =
        // 1.5 in a sphere from 1 to 3, left at t = 1.5. Shortening tmax means that later items
        // must be nearer, and the strict comparison lets the first of two equal hits stand.
        for (const float side : {-1.0f, 1.0f}) {
            if (const float t = middle + side * std::sqrt(halfChordSquared); t >= ray.tmin && t < ray.tmax) {
                ray.tmax = t;
                return side < 0.0f ? HitKind::Enter : HitKind::Leave;
            }
        }
        return HitKind::Miss;
    }

    bool reportProgress(int progress) override
    {
        reports.push_back(progress);
        return int(reports.size()) >= abortAtReport;
    }

    std::vector<Vector> centers;
    float radius = 0.012f;
    Vector motion = {};
    int abortAtReport = INT_MAX;
    std::vector<int> reports;
    mutable int intersectCalls = 0;
};

/// Random rays, each with the answer of a loop over all spheres.
class RayCheck {
public:
    RayCheck(const SphereTree& tree, int count)
    {
        Dice dice;
        for (int i = 0; i < count; ++i) {
            const Vector origin = dice.inCube(-0.3f, 1.3f);
            // Aims at a point in the unit cube, reached at t = 1, so the even rays, which end at
            // 0.9, stop short of it.
            Vector direction = dice.inCube(0.0f, 1.0f) - origin;
            // Makes each fourth ray parallel to an axis plane, where dividing by that component
            // would be a division by zero.
            if (i % 4 == 0)
                direction[i % 3] = 0.0f;
            Case& next = cases_.emplace_back(Case{Ray(origin, direction, 0.05f, i % 2 ? 1e18f : 0.9f)});
            next.time = dice.between(-1.0f, 1.0f);
            Ray ray = next.ray;
            // intersect() shortens the ray with each hit, so the last one recorded is the nearest.
            for (int item = 0; item < tree.count(); ++item) {
                if (const HitKind kind = tree.intersect(item, ray, next.time); kind != HitKind::Miss)
                    next.item = item, next.kind = kind;
            }
            next.distance = ray.tmax;
        }
    }

    void expectSameHits(const SphereTree& tree) const
    {
        for (const Case& expected : cases_) {
            Ray ray = expected.ray;
            HitKind kind = HitKind::Miss;
            ASSERT_EQ(tree.traceRay(ray, nullptr, expected.time, &kind), expected.item);
            // Exact equality can be asked because both sides get their distance from the same
            // intersect().
            ASSERT_EQ(ray.tmax, expected.distance);
            ASSERT_EQ(kind, expected.kind);
        }
    }

private:
    struct Case {
        Ray ray;
        float time = 0.0f;
        float distance = 0.0f;
        int item = CdrKDTree::kNoItem;
        HitKind kind = HitKind::Miss;
    };

    std::vector<Case> cases_;
};

/// Compares `findNearest` with a sort of all items, for `count` random points.
void expectNearestOfAFullSort(const SphereTree& tree, int count)
{
    Dice dice;
    for (int i = 0; i < count; ++i) {
        // The results array below has room for the largest k, 50.
        const int k = std::array{1, 8, 50}[i % 3];
        const float maxDistance = i % 2 ? 1e17f : 0.1f;
        const Vector point = dice.inCube(-0.1f, 1.1f);
        CdrKDTree::Skip skip(i);

        std::vector<float> expected, actual;
        for (int item = 0; item < tree.count(); ++item) {
            if (item != skip.skipId && tree.dist2(item, point) <= sqr(maxDistance))
                expected.push_back(tree.dist2(item, point));
        }
        std::ranges::sort(expected);
        expected.resize(std::min<size_t>(expected.size(), k));

        CdrKDTree::PT results[50];
        // Distances are compared, not items, since either of two equally distant items may be the
        // last to fit. Sorting makes the order of the results irrelevant.
        for (const CdrKDTree::PT& result : std::span(results, tree.findNearest(point, results, k, maxDistance, &skip)))
            actual.push_back(tree.dist2(result.item, point));
        std::ranges::sort(actual);
        ASSERT_EQ(actual, expected);
    }
}

class KDTree : public testing::Test {
    TestSupport::ScopedThreadPool pool_;
};

TEST_F(KDTree, RaysHitWhatALoopOverAllItemsHitsWithFarFewerTests)
{
    constexpr int kRays = 400;
    SphereTree tree(5000);
    for (const Kind kind : {Kind::Boxes, Kind::MotionBlur}) {
        for (const bool threaded : {false, true}) {
            ASSERT_TRUE(tree.buildAs(kind, threaded));
            EXPECT_TRUE(tree.isBuilt() && !tree.isAborted());
            // A threaded build can finish without a report, and back() needs one.
            if (!threaded) {
                EXPECT_EQ(tree.reports.back(), CdrKDTree::kProgressScale);
            }
            const RayCheck check(tree, kRays);
            // The loop in RayCheck has raised the counter too.
            tree.intersectCalls = 0;
            check.expectSameHits(tree);
            // The children of a plane split are culled only by their axis-aligned bounds, which overlap.
            EXPECT_LT(tree.intersectCalls / kRays, kind == Kind::Boxes ? 200 : 2000);
        }
    }
}

TEST_F(KDTree, PlanesSeparateLongDiagonalStreaksThatNoAxisCan)
{
    // Parallel streaks side by side: each straddles every axis split, and none a plane between two of them.
    SphereTree tree;
    tree.radius = 1e-5f;
    tree.motion = {3.0f, -2.0f, 4.0f};
    // The step between streaks is at right angles to the motion (4 * 3 - 3 * 4 = 0) and 5e-4 long,
    // so with a radius of 1e-5 a gap of 4.8e-4 remains. build() is called directly, because
    // buildAs() would replace the motion.
    for (int i = 0; i < 1000; ++i)
        tree.centers.push_back(Vector(4e-4f, 0.0f, -3e-4f) * float(i));
    ASSERT_TRUE(tree.build(tree.count(), true, false, false));
    for (int item = 0; item < tree.count(); ++item) {
        const auto leaf = tree.findLeaf(tree.centers[item] + tree.motion * 0.9f);
        ASSERT_LE(leaf.size(), 15u);
        ASSERT_EQ(std::ranges::count(leaf, item), 1);
    }
}

TEST_F(KDTree, BuildAbortedAtAnyReportStillFindsEveryItem)
{
    SphereTree tree(1500);
    tree.radius = 0.02f;
    for (const Kind kind : {Kind::Boxes, Kind::MotionBlur}) {
        tree.abortAtReport = INT_MAX;
        ASSERT_TRUE(tree.buildAs(kind));
        const int reportCount = int(tree.reports.size());
        const RayCheck check(tree, 60);
        // An aborted build succeeds and stops reporting, but its tree must answer like a full one.
        // The member itself is the loop counter, so it is reset to INT_MAX before the reports of
        // the next kind are counted.
        for (tree.abortAtReport = 1; tree.abortAtReport <= reportCount; tree.abortAtReport += 3) {
            ASSERT_TRUE(tree.buildAs(kind) && tree.isAborted());
            ASSERT_EQ(int(tree.reports.size()), tree.abortAtReport);
            ASSERT_NO_FATAL_FAILURE(check.expectSameHits(tree)) << "aborted at " << tree.abortAtReport;
            ASSERT_NO_FATAL_FAILURE(expectNearestOfAFullSort(tree, 6)) << "aborted at " << tree.abortAtReport;
        }
    }
}

TEST_F(KDTree, ThreadedBuildReportsToItsCallerAndCanBeAborted)
{
    if (KUtils::getNumThreads() < 2)
        GTEST_SKIP() << "one processor";
    // Grows until a build outlasts the interval between reports.
    for (int count = 50000;; count *= 2) {
        SphereTree tree(count);
        tree.abortAtReport = 1;
        ASSERT_TRUE(tree.buildAs(Kind::MotionBlur, true));
        // The first report aborts, so one report and an aborted build go together.
        ASSERT_EQ(tree.reports.size(), tree.isAborted() ? 1u : 0u);
        if (tree.isAborted())
            return RayCheck(tree, 10).expectSameHits(tree);
        ASSERT_LT(count, 1000000);
    }
}

TEST_F(KDTree, RunningOutOfMemoryLeavesAnEmptyTree)
{
    for (const Kind kind : kAllKinds) {
        TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
            SphereTree tree(100);
            const bool built = tree.buildAs(kind);
            // A build that lost an allocation must return false, and findLeaf() must then still
            // work and give an empty leaf.
            EXPECT_EQ(built, !failure.happened());
            EXPECT_EQ(tree.isBuilt(), built);
            EXPECT_EQ(tree.findLeaf(tree.centers[0]).empty(), !built);
        });
    }
    EXPECT_FALSE(SphereTree().build(-1, false, false, false));
}

TEST_F(KDTree, ControlSkipsItemsAndTakesHits)
{
    struct TakeEntries : CdrKDTree::TraverseControl {
        // Returning true takes the hit for the control, and the tree goes on as though it had not
        // happened.
        bool accept(int, float, HitKind kind) override { return kind == HitKind::Enter; }
    } takeEntries;
    CdrKDTree::Skip skipFirst(0);

    SphereTree tree;
    tree.centers = {{2.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    tree.radius = 1.0f;
    ASSERT_TRUE(tree.buildAs(Kind::Boxes));

    // The ray starts inside item 0, which spans 1 to 3; with that skipped, the first hit is item 1
    // at x = 4.
    Ray ray({1.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f);
    EXPECT_EQ(tree.traceRay(ray, &skipFirst, 0.0f), 1);
    ray = Ray({3.5f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.0f, 100.0f);
    EXPECT_EQ(tree.traceRay(ray, &takeEntries, 0.0f), CdrKDTree::kNoItem);
    // Hits that were taken must not leave the ray shortened by intersect().
    EXPECT_EQ(ray.tmax, 100.0f);
}

// An empty tree's bounds are turned inside out; a ray must not take them for the whole of space.
TEST_F(KDTree, NoQueryEntersALeafOfAnEmptyTree)
{
    struct CountLeaves : CdrKDTree::TraverseControl {
        void beginLeaf() override { ++leaves; }
        int leaves = 0;
    };

    SphereTree tree;
    for (const Kind kind : kAllKinds) {
        ASSERT_TRUE(tree.buildAs(kind));
        for (const Vector& direction : {Vector(1.0f, 0.0f, 0.0f), Vector(-0.3f, 0.5f, -0.8f)}) {
            CountLeaves count;
            Ray ray(Vector(0.5f), direction, 0.0f, 100.0f);
            EXPECT_EQ(tree.traceRay(ray, &count, 0.0f), CdrKDTree::kNoItem);
            ray.setCone(0.1f, 0.1f);
            EXPECT_EQ(tree.findNearestInCone(ray, &count), CdrKDTree::kNoItem);
            EXPECT_EQ(count.leaves, 0) << int(kind);
        }
    }
}

TEST_F(KDTree, PointInsideAgreesWithTheCubeEvenInSplitPlanes)
{
    TestSupport::TriangleTree cube;
    cube.addCube(16, [](const Vector& point) { return point * 8.0f; });
    ASSERT_TRUE(cube.buildAll());
    for (const float z : {-3.0f, 1.0f, 64.0f, 127.0f, 129.0f}) {
        for (int y = -4; y <= 132; y += 2) {
            for (int x = -4; x <= 132; x += 2) {
                // Points in the plane of a side face are left out, as inside and outside meet
                // there. The z values avoid 0 and 128 for the same reason.
                if (x % 128 == 0 || y % 128 == 0)
                    continue;
                const Vector point(float(x), float(y), z);
                ASSERT_EQ(cube.isPointInside(point, 0.0f), (Box{Vector(0.0f), Vector(128.0f)}.contains(point)))
                    << x << ' ' << y << ' ' << z;
            }
        }
    }
}

TEST_F(KDTree, NearestItemsAreThoseOfAFullSort)
{
    SphereTree tree(3000);
    // The NaN centre must neither appear among the results nor hinder the division; in the full
    // sort its distance fails the <= test.
    tree.centers[17] = Vector(std::nanf(""));
    for (const Kind kind : kAllKinds) {
        ASSERT_TRUE(tree.buildAs(kind, true));
        EXPECT_LT(tree.findLeaf(Vector(0.5f)).size(), 100u) << "one invalid item stopped the division";
        expectNearestOfAFullSort(tree, 90);
    }
}

TEST_F(KDTree, ConeMeetsEveryItemWithinIt)
{
    struct Collect : CdrKDTree::TraverseControl {
        // Taking each item offered keeps the ray at full length, so the loop below can still use
        // ray.tmax, and the search returns no item.
        bool acceptInCone(int item, float, float) override { return items.insert(item), true; }
        std::set<int> items;
    };

    SphereTree tree(3000);
    Dice dice;
    for (const Kind kind : {Kind::Boxes, Kind::Points}) {
        ASSERT_TRUE(tree.buildAs(kind));
        for (int i = 0; i < 400; ++i) {
            Ray ray(dice.inCube(-0.1f, 1.1f), dice.inCube(-1.0f, 1.0f), 0.01f, i % 2 ? 2.0f : 0.05f);
            ray.setCone(dice.between(0.0f, 0.1f), dice.between(0.0f, 0.2f));
            Collect met;
            ASSERT_EQ(tree.findNearestInCone(ray, &met), CdrKDTree::kNoItem);

            int nearest = CdrKDTree::kNoItem;
            float nearestT = ray.tmax;
            for (int item = 0; item < tree.count(); ++item) {
                // Items count as their centres here: t is where the centre projects onto the axis,
                // and depth is how far inside the cone it lies. The tree may offer more items than
                // these, but must not miss one.
                const float t = dot(tree.centers[item] - ray.origin, ray.dir) / ray.dir.lengthSqr();
                const float depth = ray.coneRadius + ray.coneSlope * t - (tree.centers[item] - ray.at(t)).length();
                if (t <= ray.tmin || t > ray.tmax || depth < 0.0f)
                    continue;
                ASSERT_TRUE(met.items.contains(item)) << "cone " << i << ", depth " << depth;
                if (t < nearestT)
                    nearest = item, nearestT = t;
            }
            // Without a control the ray is shortened to the nearest item, so this call must come
            // last.
            ASSERT_EQ(tree.findNearestInCone(ray, nullptr), nearest);
            ASSERT_NEAR(ray.tmax, nearestT, 1e-5f);
        }
    }
}

TEST_F(KDTree, ConeFindsABoxThatOnlyItsEndReaches)
{
    SphereTree tree;
    tree.centers = {Vector(0.0f), Vector(10.0f), {5.0f, 5.0f, 10.0f}};
    ASSERT_TRUE(tree.buildAs(Kind::Points));
    // The axis runs at z = 10.1, above the highest centres at 10, and only the radius of 0.5
    // reaches item 2, which is 0.1 away at t = 1.
    Ray ray({4.0f, 5.0f, 10.1f}, {1.0f, 0.0f, 0.0f}, 0.0f, 2.0f);
    ray.setCone(0.5f, 0.0f);
    EXPECT_EQ(tree.findNearestInCone(ray, nullptr), 2);
}

TEST_F(KDTree, LeafSizesAndItemOrderAreFixed)
{
    const auto firstLeaf = [](Kind kind, int count, float spacing) {
        SphereTree tree;
        // Even items go up the y axis and odd ones down, so the lowest leaf of a divided tree
        // holds odd numbers.
        for (int i = 0; i < count; ++i)
            tree.centers.push_back({0.0f, float(i % 2 ? -i : i) * spacing, 0.0f});
        EXPECT_TRUE(tree.buildAs(kind));
        const auto leaf = tree.findLeaf({0.0f, -1000.0f, 0.0f});
        // Copied, since the tree ends with the lambda.
        return std::vector(leaf.begin(), leaf.end());
    };
    using testing::ElementsAre, testing::SizeIs;
    EXPECT_THAT(firstLeaf(Kind::Boxes, 0, 1.0f), SizeIs(0));
    // Up to 15 boxes or 31 points stay in one leaf, and one more divides them. The 99 items at the
    // same place, or nearly so, stay together.
    EXPECT_THAT(firstLeaf(Kind::Boxes, 15, 1.0f), SizeIs(15));
    EXPECT_THAT(firstLeaf(Kind::Boxes, 16, 1.0f), ElementsAre(1, 3, 5, 7, 9, 11, 13, 15));
    EXPECT_THAT(firstLeaf(Kind::Boxes, 99, 0.0f), SizeIs(99));
    EXPECT_THAT(firstLeaf(Kind::Points, 31, 1.0f), SizeIs(31));
    EXPECT_THAT(firstLeaf(Kind::Points, 99, 1e-8f), SizeIs(99));
    // Each even item of the front half has changed places with an odd one from the back.
    EXPECT_THAT(firstLeaf(Kind::Points, 32, 1.0f),
                ElementsAre(31, 1, 29, 3, 27, 5, 25, 7, 23, 9, 21, 11, 19, 13, 17, 15));
}

} // namespace
