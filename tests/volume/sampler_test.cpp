/*
 * Holds the grid samplers, the shader's channel sampling and the splatting functions to values
 * worked out another way: closed formulas, brute-force sums over cells, or a second grid with the
 * same content. Channels are filled from a function of the cell position, some are copied into
 * held grids, and they are sampled inside, on and beyond the borders. Tests that call a sampler
 * directly hand it several slots with masks, so that a slot which gets another's result, or is
 * written without a channel, shows up. The shader's tests build on this with weighting by density
 * and the mapping of stored values.
 */
#include "tests/support/held_grid.h"
#include "tests/volume/rays.h"
#include "volume/channel_samplers.h"
#include "volume/splat.h"

#include <random>

namespace {

// The three extents differ, so mixing up two axes changes the results.
constexpr Vec3i kSize{7, 6, 5};

float linear(const Vector& p)
{
    return 1.0f + 2.0f * p.x - 3.0f * p.y + 5.0f * p.z;
}

float bumpy(const Vector& p)
{
    return std::sin(1.7f * p.x + 2.3f * p.y * p.y + 0.9f * p.z);
}

// After the output come the number of slots, the mask of slots to sample plainly, the mask of
// slots to weight, and the slot that supplies the weights, -1 for none. The preset -99 lies
// outside the fields used here, so a sampler that writes nothing fails the comparison.
float sample(const GridChannelProxy<float>& channel, Sampler sampler, const Vector& p, WrapMask wrap = NoWrap)
{
    float value = -99.0f;
    channelSampler(sampler, wrap)(&channel, p, &value, 1, 1, 0, -1);
    return value;
}

/// Inside the grid, in its border cells, and beyond.
std::vector<Vector> pointsAllAround()
{
    std::mt19937 random(1);
    // Scaled by the grid's size, this reaches a quarter of the grid below its first cell and past
    // its last: x runs from -1.75 to 8.05 where the cells are 0 to 6.
    std::uniform_real_distribution<float> unit(-0.25f, 1.15f);
    std::vector<Vector> points;
    for (int i = 0; i < 2000; ++i)
        points.push_back(mulPerAxis({unit(random), unit(random), unit(random)}, kSize.toVector()));
    const Vector last = (kSize - Vec3i{1, 1, 1}).toVector(); // Where the interior ends, axis by axis.
    for (const Vector& p : {last, Vector(last.x, 1.5f, 1.5f), Vector(1.5f, last.y, 1.5f), Vector(1.5f, 1.5f, last.z)})
        points.push_back(p);
    return points;
}

TEST(Samplers, ReproduceALinearFieldAndHoldItsBorderValuesOutside)
{
    const auto channel = makeChannel(kSize, linear);
    const auto colors = makeChannel<Color>(kSize, [](const Vector& p) { return Color(p.x, p.y, p.z); });
    for (const Vector& p : pointsAllAround()) {
        // Beyond the outermost cell centres the expected value is that of the closest point
        // between them.
        const Vector inside = minPerAxis(maxPerAxis(p, Vector(0.0f)), kSize.toVector() - Vector(1.0f));
        // Some of the fixed points have coordinates of 1.5, which std::round takes up to 2; the
        // nearest sampler has to break the tie the same way, as the comparison is exact.
        const Vector cell(std::round(inside.x), std::round(inside.y), std::round(inside.z));
        ASSERT_EQ(sample(channel, Sampler::Nearest, p), linear(cell));
        ASSERT_NEAR(sample(channel, Sampler::Trilinear, p), linear(inside), 2e-5f);
        ASSERT_NEAR(sample(channel, Sampler::Spline, p), linear(inside), 2e-5f);
        // The colours hold their own cell positions, so sampling them gives back the clamped
        // point.
        ASSERT_THAT(sampleColorChannelsTrilinear(colors, p), IsNear(inside, 1e-5f));
        ASSERT_THAT(sampleColorChannelsSpline(colors, p), IsNear(inside, 1e-5f));
    }
}

// A quadratic B-spline has a variance of 1/4, which it adds to x * x. At x = 2 the weights 1/8,
// 3/4 and 1/8 on the values 1, 4 and 9 give 4.25.
TEST(Samplers, SplineAddsItsVarianceToAParabolaAndIgnoresTheSecondOfTwoCells)
{
    const auto parabola = makeChannel(kSize, [](const Vector& p) { return p.x * p.x; });
    for (float y : {0.2f, 2.3f}) { // Near the border and in the interior.
        for (float x : {0.5f, 1.0f, 2.75f, 5.4f})
            EXPECT_NEAR(sample(parabola, Sampler::Spline, {x, y, 2.0f}), x * x + 0.25f, 1e-5f);
    }
    // Close to the second cell the result is still 1, the value of the first, and not the second's
    // 3.
    EXPECT_FLOAT_EQ(sample(makeChannel({2, 1, 1}, linear), Sampler::Spline, {0.9f, 0.5f, 0.5f}), linear({0, 0, 0}));
}

TEST(Samplers, PeriodicGridEqualsTheSameGridTiled)
{
    const auto channel = makeChannel(kSize, bumpy);
    for (uint32_t wrap = WrapX; wrap <= WrapXYZ; ++wrap) {
        Vec3i tiledSize = kSize;
        Vector middleTile{};
        for (int axis = 0; axis < 3; ++axis) {
            // Each axis has one bit in the mask. Axes that do not wrap keep their size and their
            // border handling in both grids.
            if (wrap >> axis & 1) {
                tiledSize[axis] *= 3;
                // The shift puts the points into the middle copy, which has real neighbours on
                // both sides. In x, -0.5 becomes 6.5, halfway between cell 6 and the next copy of
                // cell 0.
                middleTile[axis] = float(kSize[axis]);
            }
        }
        const auto tiled = makeChannel(tiledSize, [](const Vector& p) {
            return bumpy(Vec3i{int(p.x) % kSize.x, int(p.y) % kSize.y, int(p.z) % kSize.z}.toVector());
        });
        for (Sampler sampler : {Sampler::Trilinear, Sampler::Spline}) {
            for (const Vector& p : pointsAllAround())
                ASSERT_NEAR(sample(channel, sampler, p, WrapMask(wrap)), sample(tiled, sampler, p + middleTile), 1e-5f);
        }
    }
}

TEST(Samplers, HeldGridsEqualDenseOnesAlsoWhenSampledTogether)
{
    // Clipping at zero leaves empty cells, which a held grid has to give back as zeros.
    const auto dense = makeChannel(kSize, [](const Vector& p) { return std::max(0.0f, bumpy(p)); });
    const auto held = heldCopy(dense);
    const GridChannelProxy<float> slots[] = {dense, held, {}, dense, held};

    for (Sampler sampler : {Sampler::Nearest, Sampler::Trilinear, Sampler::Spline}) {
        for (const Vector& p : pointsAllAround()) {
            float plain[3] = {-1, -1, -1}, weighted[5] = {};
            // The mask covers slots 0 to 2. Slot 2 has no channel, so its output has to stay at
            // the preset -1.
            channelSampler(sampler)(slots, p, plain, 3, 0b111, 0, -1);
            // Slot 3 is weighted by slot 0, both dense; the next call weights slot 4 by slot 1,
            // both held. The two results must agree.
            channelSampler(sampler)(slots, p, weighted, 5, 0, 0b01000, 0);
            channelSampler(sampler)(slots, p, weighted, 5, 0, 0b10000, 1);
            ASSERT_NEAR(plain[1], plain[0], 1e-5f);
            ASSERT_EQ(plain[2], -1.0f);
            ASSERT_NEAR(weighted[4], weighted[3], 1e-5f);
        }
    }
}

TEST(Samplers, HeldGridsGiveTheVeryValuesOfDenseOnesInsideTheGrid)
{
    const auto dense = makeChannel(kSize, [](const Vector& p) { return std::max(0.0f, bumpy(p)); });
    const auto held = heldCopy(dense);
    const Vector last = (kSize - Vec3i{1, 1, 1}).toVector();
    for (const Vector& p : pointsAllAround()) {
        // Equality to the last bit is asked only strictly between the outermost cell centres.
        // Elsewhere the test above allows a tolerance.
        if (p.x >= 0.0f && p.y >= 0.0f && p.z >= 0.0f && p.x < last.x && p.y < last.y && p.z < last.z) {
            ASSERT_EQ(sample(held, Sampler::Trilinear, p), sample(dense, Sampler::Trilinear, p)) << p.x << p.y << p.z;
        }
    }
}

/// Trilinear and quadratic B-spline sums worked out from the cell values alone, to hold the samplers' shortcuts to.
class BruteForce {
public:
    BruteForce(const Vec3i& size, const GridChannelProxy<float>& channel) : size_(size), channel_(channel) {}

    // Cells are stored with x running fastest, then y, then z: in a grid of 19 by 18 by 17, cell
    // (2, 3, 1) is at 2 + 19 * (3 + 18 * 1) = 401. The indices are not checked, so callers keep
    // them in range.
    float at(int x, int y, int z) const { return channel_.storage->data[size_t(x + size_.x * (y + size_.y * z))]; }

    float trilinear(const Vector& p) const
    {
        int lower[3], upper[3];
        float t[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int last = size_[axis] - 1;
            // Clamping first keeps both cells in the grid. With 19 cells, 18.4 becomes 18, both
            // neighbours are cell 18 and t is 0.
            const float c = std::clamp(p[axis], 0.0f, float(last));
            lower[axis] = int(std::floor(c));
            upper[axis] = std::min(lower[axis] + 1, last);
            t[axis] = c - float(lower[axis]);
        }
        float sum = 0.0f;
        // The bits of the corner number choose the lower or upper cell for x, y and z, so the
        // eight products of weights add up to 1.
        for (int corner = 0; corner < 8; ++corner) {
            const bool ux = corner & 1, uy = corner & 2, uz = corner & 4;
            sum += (ux ? t[0] : 1 - t[0]) * (uy ? t[1] : 1 - t[1]) * (uz ? t[2] : 1 - t[2]) *
                   at(ux ? upper[0] : lower[0], uy ? upper[1] : lower[1], uz ? upper[2] : lower[2]);
        }
        return sum;
    }

    /// Where the three cells around the point lie inside on every axis.
    bool splineFits(const Vector& p) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            const float c = std::floor(p[axis] + 0.5f);
            // The centre cell needs a neighbour on either side: with 19 cells, 0.5 gives centre 1
            // and fits, while 17.5 gives centre 18 and does not. Written as a negation, the test
            // turns away NaN too.
            if (!(c >= 1.0f && c <= float(size_[axis] - 2)))
                return false;
        }
        return true;
    }

    // Call this only where splineFits holds, since the cells around the centre are read without
    // clamping.
    float spline(const Vector& p) const
    {
        int center[3];
        float w[3][3];
        for (int axis = 0; axis < 3; ++axis) {
            center[axis] = int(std::floor(p[axis] + 0.5f));
            // Measured from the centre cell's lower edge, t is in [0, 1) and the three weights add
            // up to 1. For 7.25 the centre is 7 and t is 0.75, giving 0.03125, 0.6875 and 0.28125.
            const float t = p[axis] - (float(center[axis]) - 0.5f);
            w[axis][0] = t * t / 2 - t + 0.5f;
            w[axis][1] = -t * t + t + 0.5f;
            w[axis][2] = t * t / 2;
        }
        float sum = 0.0f;
        for (int dz = 0; dz < 3; ++dz) {
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = 0; dx < 3; ++dx)
                    sum +=
                        w[0][dx] * w[1][dy] * w[2][dz] * at(center[0] + dx - 1, center[1] + dy - 1, center[2] + dz - 1);
            }
        }
        return sum;
    }

private:
    Vec3i size_;
    // Only a reference is kept, so the channel must outlive this object.
    const GridChannelProxy<float>& channel_;
};

TEST(Samplers, HeldGridsAcrossManyBlocksGiveTheSumsOfTheirCells)
{
    // Several of the reader's blocks along each axis, the last ones cut short, with empty space among the smoke.
    constexpr Vec3i kLarge{19, 18, 17};
    const auto denseA = makeChannel(kLarge, [](const Vector& p) { return std::max(0.0f, bumpy(p)); });
    // This field stays between 0.1 and 0.9, so unlike the first it has no empty cells.
    const auto denseB =
        makeChannel(kLarge, [](const Vector& p) { return 0.5f + 0.4f * std::cos(p.x - 2 * p.y + p.z); });
    const auto heldA = heldCopy(denseA), heldB = heldCopy(denseB);
    const BruteForce a(kLarge, denseA), b(kLarge, denseB);

    // On and around the walls between blocks, and the grid's own; each axis also at random places.
    std::vector<float> places = {0.0f, 0.3f, 0.5f, 1.0f, 6.999f, 7.0f, 7.25f, 7.5f, 7.999f, 8.0f, 8.5f, 15.5f, 16.0f};
    std::mt19937 random(7);
    for (int i = 0; i < 5; ++i)
        places.push_back(std::uniform_real_distribution<float>(0.0f, 16.0f)(random));
    std::vector<Vector> points;
    for (float x : places) {
        for (float y : places) {
            for (float z : places)
                points.push_back({x, y, z});
        }
    }
    // The shared points are made for the small grid; the stretch keeps their place relative to the
    // faces of this one.
    const Vector stretch = divPerAxis(kLarge.toVector(), kSize.toVector());
    for (const Vector& p : pointsAllAround()) // Also out to the far faces, and beyond.
        points.push_back(mulPerAxis(p, stretch));

    // Two held grids and a dense one in one call, each of which has to get its own sum.
    const GridChannelProxy<float> slots[] = {heldA, {}, denseB, heldB};
    for (const Vector& p : points) {
        float trilinear[4] = {-1, -1, -1, -1}, spline[4] = {-1, -1, -1, -1};
        channelSampler(Sampler::Trilinear)(slots, p, trilinear, 4, 0b1111, 0, -1);
        channelSampler(Sampler::Spline)(slots, p, spline, 4, 0b1111, 0, -1);
        ASSERT_NEAR(trilinear[0], a.trilinear(p), 1e-5f) << p.x << " " << p.y << " " << p.z;
        ASSERT_NEAR(trilinear[2], b.trilinear(p), 1e-5f) << p.x << " " << p.y << " " << p.z;
        ASSERT_NEAR(trilinear[3], b.trilinear(p), 1e-5f) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(trilinear[1], -1.0f);
        float alone[4] = {-1, -1, -1, -1}; // A held grid by itself, in a slot of its own.
        // The value must match the joint call's exactly, so a slot's result may not depend on
        // which others are sampled with it.
        channelSampler(Sampler::Trilinear)(slots, p, alone, 4, 0b1000, 0, -1);
        ASSERT_THAT(alone, testing::ElementsAre(-1.0f, -1.0f, -1.0f, trilinear[3])) << p.x << " " << p.y << " " << p.z;
        if (a.splineFits(p)) {
            ASSERT_NEAR(spline[0], a.spline(p), 1e-5f) << p.x << " " << p.y << " " << p.z;
            ASSERT_NEAR(spline[3], b.spline(p), 1e-5f) << p.x << " " << p.y << " " << p.z;
        } else { // The separable form near the borders, as for the dense grid.
            ASSERT_NEAR(spline[0], sample(denseA, Sampler::Spline, p), 1e-5f) << p.x << " " << p.y << " " << p.z;
            ASSERT_NEAR(spline[3], spline[2], 1e-5f) << p.x << " " << p.y << " " << p.z;
        }
        ASSERT_EQ(spline[1], -1.0f);
        ASSERT_EQ(sample(heldA, Sampler::Nearest, p), sample(denseA, Sampler::Nearest, p));
    }
}

TEST(Samplers, StayInsideTheGridWhateverThePoint)
{
    for (const Vec3i& size : {kSize, Vec3i{1, 1, 1}, Vec3i{2, 3, 1}}) {
        // Weights that add up to 1 give 3 from whichever cells of the grid they fall on, so a
        // different value means a read outside it or broken weights.
        const auto channel = makeChannel(size, constant(3.0f));
        for (ChannelSampler sampler : ChannelSamplerTable) {
            // NaN fails ordinary comparisons, and values such as 3e9 do not fit a 32-bit int, so a
            // sampler has to limit the coordinate before it converts it to a cell index.
            for (float bad : {kNaN, kInfinity, -kInfinity, 1e30f, -1e30f, 3e9f, -1e-9f, float(size.x)}) {
                for (const Vector& p : {Vector(bad), Vector(bad, 2, 2), Vector(2, bad, 2), Vector(2, 2, bad)}) {
                    float value = 0.0f;
                    sampler(&channel, p, &value, 1, 1, 0, -1);
                    ASSERT_NEAR(value, 3.0f, 1e-5f) << bad;
                }
            }
        }
    }
}

TEST(SampleChannels, EmptyCellsDoNotDimTheColorOfTheSmoke)
{
    TestVolume volume(kSize, [](const Vector& p) { return p.x <= 2.0f ? 0.5f : 0.0f; });
    volume.fill(ChannelSlot::Red, [](const Vector& p) { return p.x <= 2.0f ? 0.8f : 0.1f; });
    const auto redAt = [&](float x, Sampler sampler) {
        ChannelSample sample;
        volume.sampleChannels({x, 2, 2}, sample, ChannelRequest::Color, nullptr, 0.0f, sampler);
        return sample.color().r;
    };
    // Red is weighted by density, so cell 3, which is empty, has no say; a plain blend would give
    // 0.1 * 0.8 + 0.9 * 0.1 = 0.17. Where both cells are empty the result is 0, but the spline
    // still returns the stored 0.1.
    EXPECT_FLOAT_EQ(redAt(2.9f, Sampler::Trilinear), 0.8f);
    EXPECT_EQ(redAt(4.5f, Sampler::Trilinear), 0.0f);
    EXPECT_FLOAT_EQ(redAt(4.5f, Sampler::Spline), 0.1f);

    // With no density to weight by, the blend is plain: (0.8 + 0.1) / 2 = 0.45.
    volume.setChannelSource(nullptr, ChannelSlot::Transparency, {});
    EXPECT_FLOAT_EQ(redAt(2.5f, Sampler::Trilinear), 0.45f);
}

TEST(SampleChannels, MapsOnlyRequestedSlotsAndFindsTextureCoordinates)
{
    TestVolume volume(kSize, linear);
    volume.fill(ChannelSlot::Surface, constant(4.0f));
    volume.fill(ChannelSlot::Velocity, constant(50.0f));
    // The pair is an offset and a factor: a stored 4 becomes 1 - 2 * 4 = -7.
    volume.channelMapping.fill({1.0f, -2.0f});
    const Vector p(3.5f, 1.5f, 2.5f);

    ChannelSample sample;
    volume.sampleChannels(p, sample, ChannelRequest::Surface, nullptr, 0.0f);
    EXPECT_THAT(sample.values, testing::ElementsAre(0, 0, 0, -7, 0, 0, 0));
    // Without texture channels the coordinates are the point over the grid's size, such as 3.5 / 7
    // = 0.5.
    EXPECT_EQ(sample.textureCoords, Vector(0.5f, 0.25f, 0.5f));

    volume.fill(ChannelSlot::TextureU, constant(0.125f));
    volume.fill(ChannelSlot::TextureW, linear);
    // This number is none of the samplers named in these tests, yet it has to interpolate:
    // linear(p) is 16, while the nearest cell holds 18. The texture's V has no channel and reads
    // as 0 once U and W have theirs.
    volume.params.sampler = Sampler(17);
    volume.sampleChannels(p, sample, {ChannelRequest::AllSlots, ChannelRequest::Unmapped}, nullptr, 0.0f);
    EXPECT_THAT(sample.values, testing::ElementsAre(0, 0, linear(p), 4, 0, 0, 0));
    EXPECT_EQ(sample.gridPoint, p);
    EXPECT_EQ(sample.textureCoords, Vector(0.125f, 0.0f, linear(p)));

    // One grid height up, y = 7.5 wraps back to 1.5.
    const float wrapped = volume.sampleSlot(p + Vector(0, kSize.y, 0), ChannelSlot::Transparency, 0.0f,
                                            Sampler::Trilinear, {ChannelRequest::WrapY, ChannelRequest::Unmapped});
    EXPECT_EQ(wrapped, linear(p));
}

TEST(Splat, ConservesSumAndCentroidAndLosesOnlyWhatFallsOutside)
{
    // At x = -0.25 a quarter of the weight belongs to cell -1 and is lost, which leaves 0.75 in
    // cell 0. At (6.5, 5.5) half is lost on each of two axes, leaving 0.25. The fractions are
    // exact in binary, so the sums can be compared for equality.
    const struct {
        Vector point;
        float kept;
        Vector centroid;
    } cases[] = {
        {{2.25f, 3.5f, 1.875f}, 1.0f, {2.25f, 3.5f, 1.875f}},
        {{-0.25f, 1.0f, 1.0f}, 0.75f, {0.0f, 1.0f, 1.0f}},
        {{6.5f, 5.5f, 1.0f}, 0.25f, {6.0f, 5.0f, 1.0f}},
        {{kNaN, 1.0f, 1.0f}, 0.0f, {}},
        {{1.0f, 1e30f, 1.0f}, 0.0f, {}},
    };
    for (const auto& [point, kept, centroid] : cases) {
        std::vector<float> scalars(cellCount(kSize)), weights(cellCount(kSize));
        std::vector<Color> colors(cellCount(kSize));
        splatScalarTrilinear(scalars.data(), kSize, point, 8.0f);
        splatColorTrilinearWeighted(colors.data(), kSize, point, {1, 2, 8}, weights.data());

        float sum = 0.0f;
        Vector moment{};
        for (int64_t cell = 0; cell < cellCount(kSize); ++cell) {
            ASSERT_GE(weights[cell], 0.0f);
            // Blue carries the same 8 as the scalar splat, so both functions must spread it alike.
            ASSERT_EQ(colors[cell].b, scalars[cell]);
            sum += scalars[cell] / 8.0f;
            moment += cellAt(kSize, cell).toVector() * weights[cell];
        }
        EXPECT_EQ(sum, kept);
        EXPECT_EQ(moment, centroid * kept);
    }
}

} // namespace
