#include "tests/support/clear_blocks.h"
#include "tests/volume/rays.h"
#include "volume/grid_ray.h"
#include "volume/transparent_blocks.h"

#include <random>

namespace {

float stepOneAtATime(float t, float step, float limit)
{
    for (float next = advanceDistance(t, step); next <= limit; next = advanceDistance(t, step))
        t = next;
    return t;
}

TEST(TransparentBlocks, AJumpLandsWhereSingleStepsWould)
{
    const struct {
        float t, step, limit;
    } cases[] = {
        {0.0f, 0.8f, 300.0f},          // From zero, where the spacing of the floats starts to grow.
        {1.0f, 0.3f, 1000.0f},         // Through many powers of two.
        {-5.0f, 0.7f, 20.0f},          // From below zero.
        {1000.0f, 1e-5f, 1000.1f},     // Steps lost in rounding, which move to the next float.
        {1024.0f, 0x1p-14f, 1024.01f}, // Steps of half the spacing: each sum is a tie.
        {1.5f, 3 * 0x1p-24f, 2.5f},    // Steps of one and a half spacings: the ties alternate.
        {3.0f, 50.0f, 200.0f},         // Steps longer than t.
        {7.0f, 0.25f, 7.1f},           // Not one step fits.
        {7.0f, 0.25f, 6.0f},           // The limit lies behind.
        {0.1f, 0.1f, 0.3f},            // A limit that the sums reach only after rounding, or not.
    };
    for (const auto& [t, step, limit] : cases)
        EXPECT_EQ(lastDistanceUpTo(t, step, limit), stepOneAtATime(t, step, limit)) << t << " " << step << " " << limit;

    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        const float t = std::ldexp(unit(random), int(random() % 20) - 8);
        const float step = std::ldexp(0.5f + unit(random), int(random() % 16) - 12);
        const float limit = t + step * float(random() % 3000) * unit(random);
        ASSERT_EQ(lastDistanceUpTo(t, step, limit), stepOneAtATime(t, step, limit)) << t << " " << step << " " << limit;
    }
}

/// A map with everything transparent but a few cells, and the cells of a thin slab.
class Blocks : public testing::Test {
protected:
    static constexpr Vec3i kSize{45, 29, 38};

    Blocks()
    {
        EXPECT_TRUE(cells.resize(cellCount(kSize)));
        for (int64_t i = 0; i < cells.count(); ++i)
            cells.set(i);
        std::mt19937 random(2);
        for (int i = 0; i < 12; ++i)
            cells.reset(random() % cells.count());
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x)
                cells.reset(cellIndex(kSize, {x, y, 30}));
        EXPECT_TRUE(TestSupport::summariseAlone(blocks, cells, kSize));
    }

    /// Whether a block and the cells around it are all transparent, cell by cell.
    bool isClear(const Vec3i& block) const
    {
        for (int z = block.z * 8 - 1; z <= block.z * 8 + 8; ++z)
            for (int y = block.y * 8 - 1; y <= block.y * 8 + 8; ++y)
                for (int x = block.x * 8 - 1; x <= block.x * 8 + 8; ++x)
                    if (containsCell(kSize, {x, y, z}) && !cells.test(cellIndex(kSize, {x, y, z})))
                        return false;
        return true;
    }

    bool isInClearBlock(const Vector& p) const
    {
        const Vec3i cell{int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z))};
        return containsCell(kSize, cell) && blocks.isClear({cell.x / 8, cell.y / 8, cell.z / 8});
    }

    /// How many of the corners of the cube of points within `slack` of `p` lie in clear blocks.
    int cornersInClearBlocks(const Vector& p, float slack) const
    {
        int count = 0;
        for (int corner = 0; corner < 8; ++corner)
            count += isInClearBlock(
                p + Vector(corner & 1 ? slack : -slack, corner & 2 ? slack : -slack, corner & 4 ? slack : -slack));
        return count;
    }
    bool isWellInClearBlocks(const Vector& p, float slack) const { return cornersInClearBlocks(p, slack) == 8; }
    bool isNearClearBlock(const Vector& p, float slack) const { return cornersInClearBlocks(p, slack) > 0; }

    /// Whether every cell within `slack` of `p` that lies in the grid is transparent.
    bool isAmongTransparentCells(const Vector& p, float slack) const
    {
        for (int corner = 0; corner < 8; ++corner) {
            const Vector q =
                p + Vector(corner & 1 ? slack : -slack, corner & 2 ? slack : -slack, corner & 4 ? slack : -slack);
            const Vec3i cell{int(std::floor(q.x)), int(std::floor(q.y)), int(std::floor(q.z))};
            if (containsCell(kSize, cell) && !cells.test(cellIndex(kSize, cell)))
                return false;
        }
        return true;
    }

    LockedBitArray cells;
    TransparentBlocks blocks;
};

TEST_F(Blocks, AreClearWhereTheyAndTheirMarginAreTransparent)
{
    int clear = 0;
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                ASSERT_EQ(blocks.isClear({x, y, z}), isClear({x, y, z})) << x << " " << y << " " << z;
                clear += isClear({x, y, z});
            }
    EXPECT_GT(clear, 20); // And some are not.
    EXPECT_LT(clear, 5 * 4 * 6);

    EXPECT_TRUE(blocks.describes(cells));
    LockedBitArray other;
    ASSERT_TRUE(other.resize(cells.count()));
    EXPECT_FALSE(blocks.describes(other));
    EXPECT_FALSE(TestSupport::summariseAlone(blocks, other, {1, 1, 1}) || blocks.describes(other));
}

TEST_F(Blocks, ReachTheNearestBlockThatIsNotClear)
{
    int wide = 0;
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                int nearest = TransparentBlocks::kMostReach;
                for (int cz = 0; cz < 5; ++cz)
                    for (int cy = 0; cy < 4; ++cy)
                        for (int cx = 0; cx < 6; ++cx)
                            if (!isClear({cx, cy, cz}))
                                nearest = std::min(
                                    {nearest, std::max({std::abs(cx - x), std::abs(cy - y), std::abs(cz - z)})});
                ASSERT_EQ(blocks.reach({x, y, z}), nearest) << x << " " << y << " " << z;
                wide += nearest > 1;
            }
    EXPECT_GT(wide, 5); // Some cubes are wider than one block.
}

/// The walk may take a point a little short of a block's face for one in the block beyond, but never by more than
/// the margin of clear blocks covers, so that the ray is among transparent cells up to where the walk ends.
TEST_F(Blocks, AWalkStopsWhereTheRayLeavesTheClearBlocks)
{
    constexpr float kSlack = 0.25f; // Beyond what the walk leads by, within the margin.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> within(0.0f, 1.0f);
    int walked = 0, notClear = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vector start(within(random) * kSize.x, within(random) * kSize.y, within(random) * kSize.z);
        Vector direction(within(random) - 0.5f, within(random) - 0.5f, within(random) - 0.5f);
        if (i % 5 == 0) // Along an axis.
            direction = Vector(0.0f);
        direction[i % 3] += i % 2 ? 1.0f : -1.0f;
        const GridRay ray = GridRay::make(Transform::identity(), start - direction * 3.0f, direction, 0.0f, 1e3f);

        const float from = 3.0f;
        const auto [clear, until] = blocks.walk(ray.origin, ray.direction, ray.inverseDirection, from);
        ASSERT_GE(until, from);
        if (!clear) { // Up to where it leaves its block, or the grid.
            ASSERT_FALSE(isWellInClearBlocks(ray.at(from), kSlack)) << i;
            ASSERT_LE(until, from + 8.0f * std::sqrt(3.0f) / direction.length() + 1e-3f) << i;
            notClear += 1;
            continue;
        }
        ASSERT_TRUE(isNearClearBlock(ray.at(from), kSlack)) << i;
        walked += until > from + 8.0f;
        for (float s = from; s < until; s += 0.01f)
            ASSERT_TRUE(isAmongTransparentCells(ray.at(s), 1.0f - kSlack)) << i << " at " << s;
        const Vector beyond = ray.at(until + 1e-3f);
        ASSERT_TRUE(!Box({}, kSize.toVector()).contains(beyond) || !isWellInClearBlocks(beyond, kSlack)) << i;
    }
    EXPECT_GT(walked, 200);
    EXPECT_GT(notClear, 100);
}

} // namespace
