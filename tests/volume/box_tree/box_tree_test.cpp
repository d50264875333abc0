/*
 * Checks the box tree that finds the volumes along a ray, for each way of building it. Volumes are
 * added to a tree, which is then asked either for a list of hits, in plain or front-to-back
 * search, or whether anything is hit. Most answers come from a row of unit cubes whose entry
 * distances are easy to work out; random scenes are compared with a direct test of every volume.
 * Other tests cover depth and size limits, broken input, failing allocations, the calls to a ray
 * server and the debug files.
 */
#include "tests/support/box_tree.h"

#include "tests/support/heap.h"
#include "tests/support/paths.h"
#include "volume/box_tree/ray_server.h"

#include <gmock/gmock.h>

#include <map>
#include <numeric>
#include <random>
#include <thread>

using BoxTree::BuildMethod;
using KUtils::Transform;
using KUtils::Vector;
using TestSupport::OwnedBoxTree;

namespace {

constexpr Vector kAlongX(1, 0, 0);
// Ten units before the first cube and level with the middle of the row, so with a spacing of 2
// cube i is entered at 10 + 2 * i and left one unit later.
constexpr Vector kBeforeRow(-10, 0.5f, 0.5f);

/// Unit cubes along the x axis, registered in no particular order.
void addRow(OwnedBoxTree& tree, int count, float spacing)
{
    std::vector<int> places(count);
    std::iota(places.begin(), places.end(), 0);
    // The fixed seed makes each run register the cubes in the same mixed order.
    std::ranges::shuffle(places, std::mt19937(1));
    for (const int place : places)
        tree.add(tree.makeVolume({1, 1, 1}, Transform::translation({float(place) * spacing, 0, 0})));
}

/// The entry distances that a ray along the row gets, in the order of the hits.
std::vector<float> entriesAlongRow(OwnedBoxTree& tree, bool frontToBack, const Vector& origin = kBeforeRow,
                                   float tFar = 1e30f)
{
    int count = 0;
    const auto* hits = frontToBack ? tree.findNearestIntersected(count, origin, kAlongX, 0, tFar, -1)
                                   : tree.findIntersected(count, origin, kAlongX, 0, tFar, -1);
    // A query that finds nothing must still return an array, with a count of 0; null would mean
    // failure.
    EXPECT_NE(hits, nullptr);
    std::vector<float> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(hits[i].ray.t);
    return entries;
}

Vector randomVector(std::mt19937& random, float low, float high)
{
    std::uniform_real_distribution<float> uniform(low, high);
    // Braces fix the order of evaluation, so the same seed gives the same x, y and z.
    return {uniform(random), uniform(random), uniform(random)};
}

/// Turned, stretched, and mirrored half of the time.
Transform randomPlacement(std::mt19937& random)
{
    const Vector x = normalize(randomVector(random, -1, 1));
    const Vector y = normalize(cross(x, randomVector(random, -1, 1)));
    const Vector scale = randomVector(random, 0.1f, 1);
    // The three axes are at right angles to each other. A negative scale on the third one turns
    // the placement into its mirror image.
    return {{{x * scale.x, y * scale.y, cross(x, y) * (random() % 2 ? scale.z : -scale.z)}},
            randomVector(random, -50, 50)};
}

struct Crossing {
    double entry, exit;
};

// The reference result, worked out without the tree: the ray is taken into grid space and the
// range is cut down to the part between the two faces of each axis. The direction is not
// normalized again after the transform, so the distances remain those of the world ray. The ray
// misses the volume when the exit does not come after the entry.
Crossing crossingOf(const VolumeShader& volume, const Vector& origin, const Vector& direction, Crossing range)
{
    const Transform& toGrid = volume.worldToGridTransforms[0];
    const Vector start = toGrid * origin;
    const Vector step = toGrid.m * direction;
    for (int axis = 0; axis < 3; ++axis) {
        const double low = -double(start[axis]) / step[axis];
        const double high = (volume.gridSize[axis] - double(start[axis])) / step[axis];
        // A ray running against an axis reaches the high face first, hence the min and max.
        range = {std::max(range.entry, std::min(low, high)), std::min(range.exit, std::max(low, high))};
    }
    return range;
}

/// Returns the number of volumes that the ray crosses.
int expectSameAsTestingEveryVolume(OwnedBoxTree& tree, const Vector& origin, const Vector& direction, int thread,
                                   bool frontToBack)
{
    // Crossings shorter than kGraze may be decided either way by rounding, so they are not held
    // against the tree.
    constexpr float kNear = 2, kFar = 70, kGraze = 1e-3f;
    int count = 0;
    const auto* hits = frontToBack ? tree.findNearestIntersected(count, origin, direction, kNear, kFar, thread)
                                   : tree.findIntersected(count, origin, direction, kNear, kFar, thread);
    std::map<const VolumeShader*, GridRay> listed;
    // No volume may be listed twice, which a tree that keeps a volume in several leaves could do.
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(listed.emplace(hits[i].volume, hits[i].ray).second);

    bool grazes = false;
    for (const VolumeShader& volume : tree.volumes) {
        const auto [entry, exit] = crossingOf(volume, origin, direction, {kNear, kFar});
        const auto hit = listed.find(&volume);
        if (std::abs(exit - entry) < kGraze) {
            grazes = true;
        } else if ((hit != listed.end()) != (exit > entry)) {
            ADD_FAILURE() << "wrong about a crossing from " << entry << " to " << exit;
        } else if (exit > entry) {
            EXPECT_NEAR(hit->second.t, entry, kGraze);
            EXPECT_NEAR(hit->second.tEnd, exit, kGraze);
        }
    }
    // One graze anywhere is enough to make the yes-or-no answer uncertain, so the two queries are
    // compared only without grazes.
    EXPECT_TRUE(grazes || tree.intersectAny(origin, direction, kNear, kFar, thread) == (count > 0));
    return count;
}

class BoxTreeMethodTest : public testing::TestWithParam<BuildMethod> {
protected:
    BoxTreeMethodTest() { tree.buildMethod = GetParam(); }

    OwnedBoxTree tree;
};

INSTANTIATE_TEST_SUITE_P(AllBuilders, BoxTreeMethodTest,
                         testing::Values(BuildMethod::SurfaceArea, BuildMethod::Morton, BuildMethod::CentroidMedian));

TEST_P(BoxTreeMethodTest, AgreesWithTestingEveryVolumeFromManyThreads)
{
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i)
        tree.add(tree.makeVolume({10, 6, 8}, randomPlacement(random)));
    // Each thread passes its own index from 0 to 7 to the queries, so the tree has to know the
    // number of threads beforehand.
    tree.threadCount = 8;

    std::atomic<int> crossings = 0;
    const auto traceRays = [&](int thread) {
        // A generator for each thread avoids sharing, and seeding it with the index keeps the rays
        // the same in each run.
        std::mt19937 own(thread);
        for (int ray = 0; ray < 40; ++ray) {
            // Every fifth ray runs straight along an axis, so two parts of its direction are zero.
            // Odd rays search from front to back.
            const Vector direction = ray % 5 == 0 ? Vector(0, -1, 0) : normalize(randomVector(own, -1, 1));
            crossings += expectSameAsTestingEveryVolume(tree, randomVector(own, -60, 60), direction, thread, ray % 2);
        }
    };
    {
        // The threads are joined at the end of this block, so the sum below is complete.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < tree.threadCount; ++thread)
            threads.emplace_back(traceRays, thread);
    }
    // Guards against a scene in which the 320 rays hit next to nothing and the comparison would
    // prove little.
    EXPECT_GT(crossings, 300);
    EXPECT_THAT(tree.getDepth(), testing::AllOf(testing::Ge(9), testing::Le(20)));
}

TEST_P(BoxTreeMethodTest, StopsSplittingAtTheDepthLimitAndAtCoincidentCenters)
{
    const struct {
        int count;
        float spacing;
        int maxDepth;
        int depth;
    } cases[] = {{0, 2, 64, 0}, {1, 2, 64, 1}, {2, 2, 64, 2}, {2, 0, 64, 1}, {64, 2, 1, 1}, {64, 2, 3, 3}};

    for (const auto& [count, spacing, maxDepth, depth] : cases) {
        tree.reset();
        tree.maxDepth = maxDepth;
        addRow(tree, count, spacing);
        // Volumes left together in a leaf by the limit must still all be found.
        EXPECT_EQ(entriesAlongRow(tree, false).size(), size_t(count));
        EXPECT_EQ(tree.getDepth(), depth) << count << " volumes";
    }
}

TEST_P(BoxTreeMethodTest, BrokenVolumesAndRaysDoNotHideTheRest)
{
    addRow(tree, 20, 2);
    for (const float wild : {NAN, INFINITY, -3e38f, 0.0f}) {
        VolumeShader& volume = tree.makeVolume({INT32_MAX, 1, 1}, Transform::scaling({1, 1, 0}));
        volume.params.rendstep = wild;
        // The bounds become NaN, infinite, turned inside out (3e38 as the low corner, -3e38 as the
        // high one) or a single point. The transform flattens z, so it cannot be inverted either.
        tree.addVolume(&volume, {Vector(-wild), Vector(wild)});
    }

    for (const bool frontToBack : {false, true}) {
        EXPECT_EQ(entriesAlongRow(tree, frontToBack, kBeforeRow, INFINITY).size(), 20u);
        EXPECT_EQ(entriesAlongRow(tree, frontToBack, {NAN, 0, 0}).size(), 0u);
        EXPECT_EQ(entriesAlongRow(tree, frontToBack, kBeforeRow, NAN).size(), 0u);
        // The ray starts inside the first cube but has no length, so there is no crossing to list.
        EXPECT_EQ(entriesAlongRow(tree, frontToBack, Vector(0.5f), 0).size(), 0u);
    }
}

TEST_P(BoxTreeMethodTest, RunningOutOfMemoryFailsTheTreeAndLeaksNothing)
{
    // The volumes are made outside the loop, so only the work of the tree itself meets the failing
    // allocations.
    for (int i = 0; i < 12; ++i)
        tree.makeVolume({1, 1, 1}, Transform::translation({2.0f * float(i), 0, 0}));
    tree.handle = &tree;

    for (const bool preallocate : {false, true}) {
        tree.preallocate = preallocate;
        TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
            for (VolumeShader& volume : tree.volumes)
                tree.add(volume);
            // Starts at an impossible value to show that a failed query sets the count to 0
            // itself.
            int count = -1;
            const bool answered = tree.findIntersected(count, kBeforeRow, kAlongX, 0, 100, 0);
            EXPECT_EQ(tree.hasFailed(), failure.happened());
            EXPECT_EQ(answered, !failure.happened());
            EXPECT_EQ(count, answered ? 12 : 0);
            // The same tree serves the next attempt, so the reset also has to clear the failed
            // state.
            tree.reset();
        });
    }
}

TEST(BoxTree, KeepsTheNearestOfTooManyHits)
{
    // The larger row overflows the hit array, which only the search from front to back can cope with.
    for (const auto& [count, frontToBack] : {std::pair(300, false), {300, true}, {70'000, true}}) {
        OwnedBoxTree tree;
        VolumeShader& cube = tree.makeVolume({1, 1, 1}, Transform::identity());
        for (int i = count - 1; i >= 0; --i) {
            const Transform toGrid = Transform::translation({-2.0f * float(i), 0, 0});
            // One volume stands in for the whole row and its transforms are overwritten for each
            // entry. The distances below come out right only if they rest on what was recorded
            // when the entry was added.
            cube.worldToGridTransforms = {toGrid, toGrid};
            tree.add(cube);
        }

        std::vector<float> entries = entriesAlongRow(tree, frontToBack);
        if (frontToBack)
            std::ranges::sort(entries);
        ASSERT_EQ(entries.size(), 128u);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(entries[i], float(10 + 2 * i));
    }
}

TEST(BoxTree, CoincidentVolumesBeyondTheHitArrayStillGiveAFullResult)
{
    OwnedBoxTree tree;
    VolumeShader& cube = tree.makeVolume({1, 1, 1}, Transform::identity());
    // All hits lie at the same distance, so a full array cannot be relieved by dropping the
    // farther ones.
    for (int i = 0; i < 5000; ++i)
        tree.add(cube);

    for (const bool frontToBack : {false, true}) {
        EXPECT_EQ(entriesAlongRow(tree, frontToBack), std::vector(128, 10.0f));
        EXPECT_EQ(entriesAlongRow(tree, frontToBack, {-1e5f, 0.5f, 0.5f}), std::vector(128, 1e5f));
    }
}

TEST(BoxTree, LimitsFollowFromTheStepBudget)
{
    const struct {
        // The volume's diagonal is 250 (150, 200, 0), which at a step of 0.5 takes 500 steps. A
        // budget of 1,000,000 thus allows 2000 results, fewer if there are fewer volumes. A budget
        // of -1 gives 128, and the largest one stops at 8192.
        int volumes, stepBudget, resultLimit, hitArraySize;
    } cases[] = {{5000, 1'000'000, 2000, 5001},
                 {50, 1'000'000, 50, 51},
                 {5000, -1, 128, 4096},
                 {20'000, INT32_MAX, 8192, 16384}};

    for (const auto& [volumes, stepBudget, resultLimit, hitArraySize] : cases) {
        OwnedBoxTree tree;
        tree.stepBudget = stepBudget;
        VolumeShader& volume = tree.makeVolume({150, 200, 0}, Transform::identity());
        volume.params.rendstep = 0.5f;
        for (int i = 0; i < volumes; ++i)
            tree.add(volume);

        ASSERT_TRUE(tree.build());
        EXPECT_EQ(tree.getMaxVolumeSteps(), 500);
        EXPECT_EQ(tree.getResultLimit(), resultLimit);
        EXPECT_EQ(tree.getHitArraySize(), hitArraySize);
    }
}

TEST(BoxTree, AGrazeCountsAsAnyHitButIsNotListed)
{
    OwnedBoxTree tree;
    addRow(tree, 3, 2);
    // The range ends at 10, exactly where the first cube begins. That touch has no length: it
    // answers the yes-or-no query but gives no entry in a list. The range from 11.5 to 11.9 lies
    // in the gap between two cubes.
    EXPECT_TRUE(tree.intersectAny(kBeforeRow, kAlongX, 0, 10, 0));
    EXPECT_TRUE(entriesAlongRow(tree, false, kBeforeRow, 10).empty());
    EXPECT_FALSE(tree.intersectAny(kBeforeRow, kAlongX, 11.5f, 11.9f, 0));
}

/// Writes down the calls about each handle, which is a text.
struct RecordingServer final : BoxTreeRayServer {
    std::string calls;
    std::string current;

    int veto(void* handle) override { return *static_cast<std::string*>(handle) == "vetoed"; }
    // Also remembers the handle, because keepsNotifying is not told which one it is asked about.
    void begin(int, void* handle) override { calls += "(" + (current = *static_cast<std::string*>(handle)); }
    void end(int, void*, int) override { calls += ")"; }
    int keepsNotifying() override { return current != "once"; }
    void enter(int, void*) override { calls += " enter"; }
    void leave(int, void*) override { calls += " leave"; }
};

TEST(BoxTree, TellsTheRayServerAndObeysItsVeto)
{
    RecordingServer server;
    KUtils::GeometryGenerator owner;
    owner.residency = &server;
    OwnedBoxTree tree;
    tree.buildMethod = BuildMethod::CentroidMedian;
    tree.rayServer = &server;
    tree.owner = &owner;

    // The tree is given pointers to these strings, so they must outlive the queries. The empty
    // name stands for a volume without a handle.
    std::string names[] = {"vetoed", "once", "always", ""};
    for (int i = 0; i < 4; ++i) {
        tree.handle = names[i].empty() ? nullptr : &names[i];
        tree.add(tree.makeVolume({1, 1, 1}, Transform::translation({2.0f * float(i), 0, 0})));
    }

    for (int query = 0; query < 2; ++query)
        EXPECT_THAT(entriesAlongRow(tree, false), testing::ElementsAre(12, 14, 16));
    // The first query reports "once" and "always", the second only "always". The vetoed cube is
    // neither reported nor listed, and the one without a handle is listed without a report.
    EXPECT_EQ(server.calls, "(once)(always)(always)");
    EXPECT_EQ(tree.getHandleIndex().size(), 3u);

    server.calls.clear();
    // Up to 11 the ray meets only the vetoed cube, which must not count as a hit. Up to 13 it also
    // reaches the next one, which gives the single call.
    EXPECT_FALSE(tree.intersectAny(kBeforeRow, kAlongX, 0, 11, 0));
    EXPECT_TRUE(tree.intersectAny(kBeforeRow, kAlongX, 0, 13, 0));
    EXPECT_EQ(server.calls, " enter");
}

TEST(BoxTree, AListQueryStopsAtTheFirstVolumeThatFindsTheHitArrayFull)
{
    RecordingServer server;
    OwnedBoxTree tree;
    tree.rayServer = &server;
    std::string name = "always";
    tree.handle = &name;
    VolumeShader& cube = tree.makeVolume({1, 1, 1}, Transform::identity());
    for (int i = 0; i < 5000; ++i)
        tree.add(cube);

    EXPECT_EQ(entriesAlongRow(tree, false), std::vector(128, 10.0f));
    // The volume that finds the array full has already been announced, hence the one extra call;
    // the remaining ones are not asked about.
    EXPECT_EQ(std::ranges::count(server.calls, '('), tree.getHitArraySize() + 1);
}

TEST(BoxTree, DumpsOneFileOfBoxesForEachLevel)
{
    const TestSupport::TempDir dir;
    const std::string path = dir.file("tree");
    OwnedBoxTree tree;
    tree.buildMethod = BuildMethod::CentroidMedian;
    tree.debugPath = path.c_str();
    addRow(tree, 4, 2);
    ASSERT_TRUE(tree.build());

    std::vector<int64_t> boxCounts;
    for (const char* level : {"_0", "_1", "_2", "_3"})
        boxCounts.push_back(std::ranges::count(TestSupport::readFile(path + level + ".obj"), 'v') / 24);
    EXPECT_THAT(boxCounts, testing::ElementsAre(1, 2, 4, 0));
}

} // namespace
