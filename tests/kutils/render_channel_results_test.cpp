#include "kutils/render_channel_results.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

using namespace KUtils;
using testing::ElementsAre;

namespace {

/// A colour channel that keeps its first contribution, unlike one marked as a plain colour.
struct KeepFirstHandler : RenderChannelHandler {
    static Color& colorAt(void* data) { return *static_cast<Color*>(data); }

    void reset(void* data, AccumulationMode) const override { colorAt(data) = kBlack; }
    void set(void* data, const void* value) const override { colorAt(data) = *static_cast<const Color*>(value); }
    void scale(void* data, const Color& factor, AccumulationMode) const override { colorAt(data) *= factor; }
    void add(void* destination, const void* source, const Color&, bool taken, AccumulationMode) const override
    {
        if (!taken)
            set(destination, source);
    }
};

constexpr int kListedId = 101;
constexpr int kUnlistedId = 500;
constexpr int kChannelCount = 4;

const RenderChannelSet& testChannels()
{
    static const KeepFirstHandler handler;
    static const RenderChannel channels[kChannelCount] = {
        {kListedId, &handler, 0, RenderChannelFlag::PlainColor},
        {kListedId, &handler, 12, {}},
        {kUnlistedId, &handler, 24, RenderChannelFlag::NotAdded},
        {int(StandardChannel::Depth), &handler, 36, RenderChannelFlag::NotAdded},
    };
    static const int listed[] = {0, 1}, unlisted[] = {2};
    static const Color images[3][kChannelCount] = {{}, {kWhite, kWhite, kWhite, kWhite}, {}};
    static const RenderChannelSet set = [] {
        RenderChannelSet set;
        set.setChannels(channels);
        set.channelsById[kListedId] = {listed, int(std::size(listed))};
        set.channelsById[0] = {unlisted, int(std::size(unlisted))};
        for (int mode = 0; mode < 3; ++mode)
            set.resetImages[mode] = reinterpret_cast<const std::byte*>(images[mode]);
        set.bufferSize = sizeof images[0];
        return set;
    }();
    return set;
}

struct Record : RenderChannelResults {
    explicit Record(AccumulationMode mode) : RenderChannelResults(testChannels(), reinterpret_cast<std::byte*>(extra))
    {
        reset(mode);
    }

    std::array<float, kChannelCount> reds() const { return {extra[0].r, extra[1].r, extra[2].r, extra[3].r}; }

    Color extra[kChannelCount];
};

TEST(RenderChannelResults, CompositingLayersSumsAGeometricSeriesAndKeepsTheFirstSurface)
{
    Record layer(AccumulationMode::Sum), stack(AccumulationMode::Composite), colors(AccumulationMode::CompositeColors);
    layer.color = layer.rawColor = layer.atmosphere = layer.alpha = Color(0.3f);
    layer.transparency = Color(0.5f);
    layer.alphaTransparency = Color(0.25f);
    for (int i = 0; i < 20; ++i) {
        layer.objectId = 7 + i;
        layer.depth = 2.0f + i;
        stack.add(layer, Color(9.0f), AccumulationMode::Composite);
        colors.add(layer, Color(9.0f), AccumulationMode::CompositeColors);
    }

    for (const Color& sum : {stack.color, stack.rawColor, stack.atmosphere, colors.color})
        EXPECT_NEAR(sum.g, 0.3 * (1.0 - std::pow(0.5, 20)) / 0.5, 1e-5);
    EXPECT_NEAR(stack.alpha.g, 0.3 / 0.75, 1e-5);
    EXPECT_EQ(stack.transparency.g, std::pow(0.5, 20));
    EXPECT_EQ(stack.objectId, 7);
    EXPECT_EQ(stack.depth, 2.0f);
    EXPECT_EQ(colors.depth, -1e18f);
}

TEST(RenderChannelResults, SummingWeightsEachChannelByItsKind)
{
    Record sample(AccumulationMode::Sum), pixel(AccumulationMode::Sum);
    for (const float value : {2.0f, 10.0f}) {
        sample.setAlias(int(StandardChannel::Color), Color(value));
        sample.setAlias(kListedId, Color(value));
        sample.setAlias(kUnlistedId, Color(value));
        sample.setAlias(kUnlistedId + 1, Color(-1.0f));
        sample.setChannel(3, &value);
        sample.setChannel(kChannelCount, Color(-1.0f));
        sample.objectId = int(value);
        pixel.add(sample, {0.5f, 1.0f, 3.0f}, AccumulationMode::Sum);
    }

    EXPECT_THAT(sample.reds(), ElementsAre(10, 10, 10, 0));
    EXPECT_THAT(pixel.reds(), ElementsAre(6, 2, 0, 0));
    EXPECT_EQ(pixel.color, Color(6.0f, 12.0f, 36.0f));
    EXPECT_FLOAT_EQ(pixel.depth, 18.0f);
    EXPECT_EQ(pixel.objectId, 2);
}

TEST(RenderChannelResults, AddingLeavesTheExtraChannelsAloneWhenTheSetSaysItHasNone)
{
    RenderChannelSet withoutExtras = testChannels();
    withoutExtras.hasExtraChannels = false;
    Color sampleExtra[kChannelCount] = {Color(4.0f), Color(4.0f), Color(4.0f), Color(4.0f)};
    Color pixelExtra[kChannelCount] = {};
    RenderChannelResults sample(withoutExtras, reinterpret_cast<std::byte*>(sampleExtra));
    RenderChannelResults pixel(withoutExtras, reinterpret_cast<std::byte*>(pixelExtra));
    sample.reset(AccumulationMode::Sum);
    pixel.reset(AccumulationMode::Sum);
    std::ranges::fill(sampleExtra, Color(4.0f));
    sample.color = Color(4.0f);

    pixel.add(sample, kWhite, AccumulationMode::Sum);

    EXPECT_THAT(pixelExtra, testing::Each(kBlack));
    EXPECT_EQ(pixel.color, Color(4.0f));
}

TEST(RenderChannelResults, ResetRestoresTheExtraChannelsAfterAnyChange)
{
    constexpr AccumulationMode kMode = AccumulationMode::Composite;
    const Record other(kMode);
    for (int change = 0; change < 4; ++change) {
        Record record(kMode);
        if (change == 0)
            record.scale(Color(0.5f), kMode);
        else if (change == 1)
            record.add(other, kWhite, kMode);
        else if (change == 2)
            record.setChannel(1, kBlack);
        else
            record.setAlias(kListedId, kBlack);
        EXPECT_THAT(record.reds(), testing::Not(testing::Each(1.0f))) << change;
        record.reset(kMode);
        EXPECT_THAT(record.reds(), testing::Each(1.0f)) << change;
    }
}

} // namespace
