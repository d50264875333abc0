#include "tests/support/held_grid.h"
#include "tests/volume/rays.h"
#include "volume/channel_samplers.h"
#include "volume/splat.h"

#include <random>

namespace {

constexpr Vec3i kSize{7, 6, 5};

float linear(const Vector& p)
{
    return 1.0f + 2.0f * p.x - 3.0f * p.y + 5.0f * p.z;
}

float bumpy(const Vector& p)
{
    return std::sin(1.7f * p.x + 2.3f * p.y * p.y + 0.9f * p.z);
}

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
        const Vector inside = minPerAxis(maxPerAxis(p, Vector(0.0f)), kSize.toVector() - Vector(1.0f));
        const Vector cell(std::round(inside.x), std::round(inside.y), std::round(inside.z));
        ASSERT_EQ(sample(channel, Sampler::Nearest, p), linear(cell));
        ASSERT_NEAR(sample(channel, Sampler::Trilinear, p), linear(inside), 2e-5f);
        ASSERT_NEAR(sample(channel, Sampler::Spline, p), linear(inside), 2e-5f);
        ASSERT_THAT(sampleColorChannelsTrilinear(colors, p), IsNear(inside, 1e-5f));
        ASSERT_THAT(sampleColorChannelsSpline(colors, p), IsNear(inside, 1e-5f));
    }
}

TEST(Samplers, SplineAddsItsVarianceToAParabolaAndIgnoresTheSecondOfTwoCells)
{
    const auto parabola = makeChannel(kSize, [](const Vector& p) { return p.x * p.x; });
    for (float y : {0.2f, 2.3f}) { // Near the border and in the interior.
        for (float x : {0.5f, 1.0f, 2.75f, 5.4f})
            EXPECT_NEAR(sample(parabola, Sampler::Spline, {x, y, 2.0f}), x * x + 0.25f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(sample(makeChannel({2, 1, 1}, linear), Sampler::Spline, {0.9f, 0.5f, 0.5f}), linear({0, 0, 0}));
}

TEST(Samplers, PeriodicGridEqualsTheSameGridTiled)
{
    const auto channel = makeChannel(kSize, bumpy);
    for (uint32_t wrap = WrapX; wrap <= WrapXYZ; ++wrap) {
        Vec3i tiledSize = kSize;
        Vector middleTile{};
        for (int axis = 0; axis < 3; ++axis) {
            if (wrap >> axis & 1) {
                tiledSize[axis] *= 3;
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
    const auto dense = makeChannel(kSize, [](const Vector& p) { return std::max(0.0f, bumpy(p)); });
    const auto held = heldCopy(dense);
    const GridChannelProxy<float> slots[] = {dense, held, {}, dense, held};

    for (Sampler sampler : {Sampler::Nearest, Sampler::Trilinear, Sampler::Spline}) {
        for (const Vector& p : pointsAllAround()) {
            float plain[3] = {-1, -1, -1}, weighted[5] = {};
            channelSampler(sampler)(slots, p, plain, 3, 0b111, 0, -1);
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
        if (p.x >= 0.0f && p.y >= 0.0f && p.z >= 0.0f && p.x < last.x && p.y < last.y && p.z < last.z) {
            ASSERT_EQ(sample(held, Sampler::Trilinear, p), sample(dense, Sampler::Trilinear, p)) << p.x << p.y << p.z;
        }
    }
}

TEST(Samplers, StayInsideTheGridWhateverThePoint)
{
    for (const Vec3i& size : {kSize, Vec3i{1, 1, 1}, Vec3i{2, 3, 1}}) {
        const auto channel = makeChannel(size, constant(3.0f));
        for (ChannelSampler sampler : ChannelSamplerTable) {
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
    EXPECT_FLOAT_EQ(redAt(2.9f, Sampler::Trilinear), 0.8f);
    EXPECT_EQ(redAt(4.5f, Sampler::Trilinear), 0.0f);
    EXPECT_FLOAT_EQ(redAt(4.5f, Sampler::Spline), 0.1f);

    volume.setChannelSource(nullptr, ChannelSlot::Transparency, {});
    EXPECT_FLOAT_EQ(redAt(2.5f, Sampler::Trilinear), 0.45f);
}

TEST(SampleChannels, MapsOnlyRequestedSlotsAndFindsTextureCoordinates)
{
    TestVolume volume(kSize, linear);
    volume.fill(ChannelSlot::Surface, constant(4.0f));
    volume.fill(ChannelSlot::Velocity, constant(50.0f));
    volume.channelMapping.fill({1.0f, -2.0f});
    const Vector p(3.5f, 1.5f, 2.5f);

    ChannelSample sample;
    volume.sampleChannels(p, sample, ChannelRequest::Surface, nullptr, 0.0f);
    EXPECT_THAT(sample.values, testing::ElementsAre(0, 0, 0, -7, 0, 0, 0));
    EXPECT_EQ(sample.textureCoords, Vector(0.5f, 0.25f, 0.5f));

    volume.fill(ChannelSlot::TextureU, constant(0.125f));
    volume.fill(ChannelSlot::TextureW, linear);
    volume.params.sampler = Sampler(17);
    volume.sampleChannels(p, sample, {ChannelRequest::AllSlots, ChannelRequest::Unmapped}, nullptr, 0.0f);
    EXPECT_THAT(sample.values, testing::ElementsAre(0, 0, linear(p), 4, 0, 0, 0));
    EXPECT_EQ(sample.gridPoint, p);
    EXPECT_EQ(sample.textureCoords, Vector(0.125f, 0.0f, linear(p)));

    const float wrapped = volume.sampleSlot(p + Vector(0, kSize.y, 0), ChannelSlot::Transparency, 0.0f,
                                            Sampler::Trilinear, {ChannelRequest::WrapY, ChannelRequest::Unmapped});
    EXPECT_EQ(wrapped, linear(p));
}

TEST(Splat, ConservesSumAndCentroidAndLosesOnlyWhatFallsOutside)
{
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
            ASSERT_EQ(colors[cell].b, scalars[cell]);
            sum += scalars[cell] / 8.0f;
            moment += cellAt(kSize, cell).toVector() * weights[cell];
        }
        EXPECT_EQ(sum, kept);
        EXPECT_EQ(moment, centroid * kept);
    }
}

} // namespace
