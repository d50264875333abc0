// The render-channel results: the renderer makes the records and their channel handlers, and the shaders of this
// library fill them.

#include "kutils/render_channel_results.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace Interfaces;
using namespace KUtils;

using R = RenderChannelResults;

// The standard fields in the order of storage; a colour and the normal are three floats.
constexpr Field kStandardFields[] = {
    {"color (field 0)", offsetof(R, color), sizeof(R::color)},
    {"alpha (field 1)", offsetof(R, alpha), sizeof(R::alpha)},
    {"rawColor (field 3)", offsetof(R, rawColor), sizeof(R::rawColor)},
    {"transparency (field 2)", offsetof(R, transparency), sizeof(R::transparency)},
    {"alphaTransparency (field 7)", offsetof(R, alphaTransparency), sizeof(R::alphaTransparency)},
    {"objectId (field 5)", offsetof(R, objectId), sizeof(R::objectId)},
    {"normal (field 6)", offsetof(R, normal), sizeof(R::normal)},
    {"depth (field 4)", offsetof(R, depth), sizeof(R::depth)},
    {"coverage (field 9)", offsetof(R, coverage), sizeof(R::coverage)},
    {"atmosphere (field 10)", offsetof(R, atmosphere), sizeof(R::atmosphere)},
};
constexpr std::size_t kExpectedOffsets[] = {24, 36, 48, 60, 72, 84, 88, 100, 104, 108};
constexpr std::size_t kExpectedSizes[] = {12, 12, 12, 12, 12, 4, 12, 4, 4, 12};

constexpr bool standardFieldsAsTheRendererHasThem()
{
    for (std::size_t i = 0; i < std::size(kStandardFields); ++i)
        if (kStandardFields[i].offset != kExpectedOffsets[i] || kStandardFields[i].size != kExpectedSizes[i])
            return false;
    return true;
}
static_assert(standardFieldsAsTheRendererHasThem());
static_assert(sizeof(R) == 128, "the extra-channel buffer's pointer at 120 ends the record");

// The renderer's channel-set descriptor and its table, in the renderer's order. Where only the order is known, the
// widths are the natural ones of what each field holds: a 32-bit count and id, a flag byte, a list as its data and
// a 32-bit count.
constexpr NaturalField kChannelFields[] = {
    field<std::int32_t>("id"),
    field<void*>("handler"),
    field<std::size_t>("offset"),
    field<std::uint32_t>("flags"),
};
constexpr auto kChannel = naturalLayout(kChannelFields);
INTERFACE_FIELD(RenderChannel, kChannel.fields, id);
INTERFACE_FIELD(RenderChannel, kChannel.fields, handler);
INTERFACE_FIELD(RenderChannel, kChannel.fields, offset);
INTERFACE_FIELD(RenderChannel, kChannel.fields, flags);
static_assert(sizeof(RenderChannel) == kChannel.size);

constexpr NaturalField kListFields[] = {
    field<void*>("indices"),
    field<std::int32_t>("count"),
};
constexpr auto kList = naturalLayout(kListFields);
INTERFACE_FIELD(RenderChannelList, kList.fields, indices);
INTERFACE_FIELD(RenderChannelList, kList.fields, count);
static_assert(sizeof(RenderChannelList) == kList.size);

constexpr NaturalField kSetFields[] = {
    field<std::int32_t>("channelCount"), field<void*>("channelTable"),
    field<bool>("hasExtraChannels"),     {"channelsById", kList.size, 8, RenderChannelSet::kMaxListedId + 1},
    field<void*>("resetImages", 3),      field<std::size_t>("bufferSize"),
};
constexpr auto kSet = naturalLayout(kSetFields);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, channelCount);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, channelTable);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, hasExtraChannels);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, channelsById);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, resetImages);
INTERFACE_FIELD(RenderChannelSet, kSet.fields, bufferSize);
static_assert(sizeof(RenderChannelSet) == kSet.size);

TEST(RenderChannelResultsInterface, KeepsTheFlagsTheChannelSetAndTheBufferWhereTheRendererHasThem)
{
    const RenderChannelSet channels;
    std::byte buffer[16];
    R record(channels, buffer);
    record.reset(AccumulationMode::Composite);
    // Two words of the renderer's, then the flags: bits 1 and 2 hold the mode + 1 after a reset.
    EXPECT_EQ(readAt<std::uint32_t>(&record, 8), 2u * 1u + 2u);
    EXPECT_EQ(readAt<const RenderChannelSet*>(&record, 16), &channels);
    EXPECT_EQ(readAt<std::byte*>(&record, 120), buffer);

    R other(channels, buffer);
    other.reset(AccumulationMode::Composite);
    record.add(other, kWhite, AccumulationMode::Composite);
    EXPECT_EQ(readAt<std::uint32_t>(&record, 8) & 1u, 1u) << "bit 0: the first contribution is taken";
}

TEST(RenderChannelResultsInterface, CallsTheRenderersChannelHandlersAtTheirSlots)
{
    using H = RenderChannelHandler;
    constexpr std::ptrdiff_t kDestructor = 0;
    EXPECT_EQ(hostSlotOf(withSignature<void(void*, KUtils::AccumulationMode) const>(&H::reset), kDestructor), 6);
    EXPECT_EQ(hostSlotOf(withSignature<void(void*, const void*) const>(&H::set), kDestructor), 7);
    EXPECT_EQ(
        hostSlotOf(withSignature<void(void*, const void*, const KUtils::Color&, bool, KUtils::AccumulationMode) const>(
                       &H::add),
                   kDestructor),
        8);
    EXPECT_EQ(hostSlotOf(withSignature<void(void*, const KUtils::Color&, KUtils::AccumulationMode) const>(&H::scale),
                         kDestructor),
              9);
}

} // namespace
