#pragma once

#include "kutils/color.h"
#include "kutils/flags.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace KUtils {

/// How the contributions to one result record combine.
enum class AccumulationMode : int {
    Sum = 0,             ///< A weighted sum, as of the samples of a pixel.
    Composite = 1,       ///< Layers from front to back; the first gives the depth, normal, id and coverage.
    CompositeColors = 2, ///< Layers from front to back, colours only.
};

/// Knows the data type of one extra channel. The handlers are the renderer's, and are called through its table, in
/// which the four operations used here follow five that are not.
class RenderChannelHandler {
public:
    virtual ~RenderChannelHandler() = default;

    virtual void reservedOperation1() const {}
    virtual void reservedOperation2() const {}
    virtual void reservedOperation3() const {}
    virtual void reservedOperation4() const {}
    virtual void reservedOperation5() const {}

    virtual void reset(void* data, AccumulationMode mode) const = 0;
    virtual void set(void* data, const void* value) const = 0;
    /// `taken` tells whether the destination has received its first contribution.
    virtual void add(void* destination, const void* source, const Color& weight, bool taken,
                     AccumulationMode mode) const = 0;
    virtual void scale(void* data, const Color& factor, AccumulationMode mode) const = 0;
};

enum class RenderChannelFlag : uint32_t {
    PlainColor = 1u << 13, ///< Three floats, which are added without asking the handler.
    NotAdded = 1u << 14,
};

/// One render element that the user added.
struct RenderChannel {
    int id = 0;
    const RenderChannelHandler* handler = nullptr;
    size_t offset = 0; ///< In bytes, into a record's extra-channel buffer.
    Flags<RenderChannelFlag> flags;
};

/// The channels registered under one id, as indices into the channel table.
struct RenderChannelList {
    const int* indices = nullptr;
    int count = 0;

    std::span<const int> view() const { return {indices, size_t(count)}; }
};

/// The extra channels of a render, laid out as the renderer keeps them. The renderer owns everything that this points
/// to.
struct RenderChannelSet {
    static constexpr int kMaxListedId = 192;

    int channelCount = 0;
    const RenderChannel* channelTable = nullptr;
    bool hasExtraChannels = false;
    /// For each id, its channels. Entry 0 holds the channels of every id that has no entry.
    std::array<RenderChannelList, kMaxListedId + 1> channelsById = {};
    /// For each accumulation mode, the whole extra-channel buffer as it is after a reset.
    std::array<const std::byte*, 3> resetImages = {};
    size_t bufferSize = 0;

    std::span<const RenderChannel> channels() const { return {channelTable, size_t(channelCount)}; }

    void setChannels(std::span<const RenderChannel> table)
    {
        channelCount = int(table.size());
        channelTable = table.data();
        hasExtraChannels = !table.empty();
    }
};

} // namespace KUtils
