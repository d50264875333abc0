#pragma once

#include "kutils/render_channel_set.h"
#include "kutils/vector.h"

#include <cstdint>

namespace KUtils {

/// The channels that every record has, by channel id. Id 9 has no field.
enum class StandardChannel : int {
    Color = 1,
    Alpha = 2,
    Transparency = 3,
    RawColor = 4,
    Depth = 5,
    ObjectId = 6,
    Normal = 7,
    AlphaTransparency = 8,
    Coverage = 10,
    Atmosphere = 11,
};

/// The render-channel values of one shading call. Belongs to one render thread.
///
/// The renderer makes the records and hands them to its shaders, so the fields keep the renderer's order: its own
/// two words, the flags, the channel set, the standard fields and the extra channels.
///
/// A `value` points to data of the channel's own type: three floats for a colour or a vector, 32 bits for a scalar.
class RenderChannelResults {
public:
    /// The renderer keeps `channels` and the `channels.bufferSize` bytes at `extraChannels` alive. Call `reset` next.
    RenderChannelResults(const RenderChannelSet& channels, std::byte* extraChannels)
        : channels_(&channels), extraChannels_(extraChannels)
    {}
    RenderChannelResults(const RenderChannelResults&) = default;
    RenderChannelResults& operator=(const RenderChannelResults&) = default;

    void reset(AccumulationMode mode);

    /// Adds a record of the same channel set. When compositing, `weight` applies to the extra channels only.
    void add(const RenderChannelResults& other, const Color& weight, AccumulationMode mode);

    /// Multiplies colours by `factor`, and the depth, normal and coverage by its mean.
    void scale(const Color& factor, AccumulationMode mode);

    /// Sets one extra channel by its index in the set; an index out of range sets nothing.
    void setChannel(int index, const void* value);
    void setChannel(int index, const Color& value) { setChannel(index, static_cast<const void*>(&value)); }

    /// Sets the standard field with this channel id, if there is one, and every extra channel registered under it.
    void setAlias(int id, const void* value);
    void setAlias(int id, const Color& value) { setAlias(id, static_cast<const void*>(&value)); }

    /// The bytes of a standard field; empty for an id without one.
    std::span<std::byte> fieldPtr(StandardChannel channel);
    void getField(StandardChannel channel, void* value) const;
    void setField(StandardChannel channel, const void* value);

    const std::byte* extraChannels() const { return extraChannels_; }

private:
    enum FlagBit : std::uint32_t {
        kTaken = 1u << 0, ///< The single-value fields hold a first contribution.
        /// Two bits that hold the mode + 1 of the last reset while the extra channels are untouched since.
        kResetModeShift = 1,
        kResetModeMask = 3u << kResetModeShift,
    };

    std::uint32_t rendererWords_[2] = {}; ///< The renderer's.
    std::uint32_t flags_ = 0;
    const RenderChannelSet* channels_;

public:
    Color color = {};
    Color alpha = {};
    Color rawColor = {};
    Color transparency = {};
    Color alphaTransparency = {};
    int32_t objectId = -1;
    Vector normal = {};
    float depth = 0.0f;
    float coverage = 0.0f;
    Color atmosphere = {};

private:
    void resetExtraChannels(AccumulationMode mode);
    void addExtraChannels(const RenderChannelResults& other, const Color& weight, AccumulationMode mode);
    void sum(const RenderChannelResults& other, const Color& weight);
    void composite(const RenderChannelResults& other, AccumulationMode mode);
    void setExtraChannel(const RenderChannel& channel, const void* value);

    bool taken() const { return (flags_ & kTaken) != 0; }
    void markExtraChannelsChanged() { flags_ &= ~std::uint32_t(kResetModeMask); }

    std::byte* extraChannels_;
};

} // namespace KUtils
