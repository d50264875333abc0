/*
 * Lays out one colour for each render element and adds what shading writes there to the caller's
 * sums. The constructor turns the job's elements into parallel lists, so that one index finds an
 * element in all of them. ChannelPool hands out results over buffers of that layout and takes them
 * back for reuse, while isBlank and collect read the written colours through the context.
 */
#include "host/renderer/element_set.h"

#include "kutils/memory.h"

#include <algorithm>

namespace Krender {

using KUtils::AccumulationMode;
using KUtils::Color;
using KUtils::RenderElementType;

namespace {

// Treats a channel's bytes as one Color and ignores the accumulation mode, so all modes add up
// alike.
class ColorHandler final : public KUtils::RenderChannelHandler {
public:
    void reset(void* data, AccumulationMode) const override { at(data) = KUtils::kBlack; }
    void set(void* data, const void* value) const override { at(data) = *static_cast<const Color*>(value); }
    void scale(void* data, const Color& factor, AccumulationMode) const override { at(data) *= factor; }
    void add(void* destination, const void* source, const Color& weight, bool, AccumulationMode) const override
    {
        at(destination) += *static_cast<const Color*>(source) * weight;
    }

private:
    static Color& at(void* data) { return *static_cast<Color*>(data); }
};

class HeapResultsAllocator final : public KUtils::LightingResultsAllocator {
public:
    Color* newLightingResults() override { return KUtils::allocElements<Color>(KUtils::kMaxLightSelects); }
    void deleteLightingResult(Color* results) override { vfree(results); }
};

const ColorHandler colorHandler;

} // namespace

KUtils::LightingResultsAllocator& lightingResultsAllocator()
{
    static HeapResultsAllocator allocator;
    return allocator;
}

ElementSet::ElementSet(const std::vector<Element>& elements)
    : source_(elements), blackChannels_(elements.size() * sizeof(Color))
{
    for (const Element& element : elements) {
        const auto id = size_t(element.type);
        // An id beyond the table is listed under 0. The size of list_ is the current element's
        // index, 2 for the third, so list_ must grow last.
        channelsById_[id < channelsById_.size() ? id : 0].push_back(int(list_.size()));
        channels_.push_back({.id = int(element.type),
                             .handler = &colorHandler,
                             .offset = list_.size() * sizeof(Color),
                             .flags = KUtils::RenderChannelFlag::PlainColor});
        list_.push_back({element.type, element.name.c_str()});
    }

    channelSet_.setChannels(channels_);
    // These point into the vectors' storage, so they are taken only once the lists are complete.
    for (size_t id = 0; id < channelsById_.size(); ++id)
        channelSet_.channelsById[id] = {channelsById_[id].data(), int(channelsById_[id].size())};
    channelSet_.resetImages.fill(blackChannels_.data());
    channelSet_.bufferSize = blackChannels_.size();
}

bool ElementSet::has(RenderElementType type) const
{
    return std::ranges::find(list_, type, &KUtils::RenderElement::type) != list_.end();
}

uint64_t ElementSet::lightSelectsOf(int light) const
{
    uint64_t indices = 0;
    // Bit i stands for element i: if elements 1 and 3 select the light, the result is binary 1010,
    // or 10.
    for (size_t i = 0; i < source_.size(); ++i)
        indices |= uint64_t{source_[i].type == RenderElementType::LightSelect && source_[i].light == light} << i;
    return indices;
}

bool ElementSet::isBlank(const KUtils::KraelContext& context, KUtils::RenderElementType type) const
{
    const auto* written = reinterpret_cast<const Color*>(context.channels->extraChannels());
    const auto element = std::ranges::find(source_, type, &Element::type);
    // Looks at the first element of the type only; without one the answer is false.
    return element != source_.end() && written[element - source_.begin()] == KUtils::kBlack;
}

void ElementSet::collect(const KUtils::KraelContext& context, const Color& weight, std::span<Color> sums) const
{
    const auto* written = reinterpret_cast<const Color*>(context.channels->extraChannels());
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] += written[i] * weight;
    // Light selects arrive apart from the channels and are added on top; each index must lie below
    // the size of sums.
    context.lightSelect.forEach([&](int index, const Color& light) { sums[index] += light * weight; });
}

KUtils::RenderChannelResults* ChannelPool::newResults()
{
    if (free_.empty()) {
        free_.reserve(records_.size() + 1); // So that giving one back cannot fail.
        // Records are held by pointer, so results already handed out stay where they are when
        // records_ grows.
        return &records_.emplace_back(std::make_unique<Record>(elements_.channels()))->results;
    }
    // The last one returned goes out first, as it was left: nothing is reset here.
    KUtils::RenderChannelResults* results = free_.back();
    free_.pop_back();
    return results;
}

} // namespace Krender
