#pragma once

#include "host/renderer/renderer.h"
#include "krael/context.h"
#include "kutils/render_channel_results.h"

#include <array>
#include <memory>
#include <vector>

namespace Krender {

/// The elements of one job. Each is a colour, and its index is both its channel and its light-select index.
class ElementSet final : public KUtils::RenderElementList {
public:
    /// `elements` must outlive the set, and be no more than `KUtils::kMaxLightSelects`.
    explicit ElementSet(const std::vector<Element>& elements);
    ElementSet(const ElementSet&) = delete;

    PluginBase* getOwner() override { return nullptr; }
    std::span<const KUtils::RenderElement> elements() const override { return list_; }

    bool has(KUtils::RenderElementType type) const;

    /// The light-select indices that show a light of the job, or with -1 the plug-in lights.
    uint64_t lightSelectsOf(int light) const;

    const KUtils::RenderChannelSet& channels() const { return channelSet_; }

    /// Whether there is such an element, and the context's hit has left it black.
    bool isBlank(const KUtils::KraelContext& context, KUtils::RenderElementType type) const;

    /// Adds what the context's hit has written, times `weight`, to one sum for each element.
    void collect(const KUtils::KraelContext& context, const KUtils::Color& weight, std::span<KUtils::Color> sums) const;

private:
    const std::vector<Element>& source_;
    std::vector<KUtils::RenderElement> list_;
    std::vector<KUtils::RenderChannel> channels_;
    std::array<std::vector<int>, KUtils::RenderChannelSet::kMaxListedId + 1> channelsById_;
    std::vector<std::byte> blackChannels_;
    KUtils::RenderChannelSet channelSet_;
};

/// The render-channel results of one thread.
class ChannelPool final : public KUtils::RenderChannelProvider {
public:
    explicit ChannelPool(const ElementSet& elements) : elements_(elements) {}

    KUtils::RenderChannelResults* newResults() override;
    void deleteResults(KUtils::RenderChannelResults* results) override { free_.push_back(results); }

private:
    struct Record {
        explicit Record(const KUtils::RenderChannelSet& set) : buffer(set.bufferSize), results(set, buffer.data()) {}

        std::vector<std::byte> buffer;
        KUtils::RenderChannelResults results;
    };

    const ElementSet& elements_;
    std::vector<std::unique_ptr<Record>> records_;
    std::vector<KUtils::RenderChannelResults*> free_;
};

/// Serves all threads, for as long as the module is loaded.
KUtils::LightingResultsAllocator& lightingResultsAllocator();

} // namespace Krender
