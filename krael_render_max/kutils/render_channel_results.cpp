/*
 * Accumulates the channel values of one shading record, both its fixed fields and a raw byte
 * buffer of extra channels. A reset prepares both for a mode, after which other records are added
 * by weighted sum or layered front to back, and the result may be scaled. Extra channels are
 * reached by offset through the shared channel set and mostly handled by their handlers. One flag
 * word steers this: a bit tells whether a first contribution has arrived, and two more let a
 * repeated reset leave an unchanged buffer alone.
 */
#include "kutils/render_channel_results.h"

#include "kutils/numeric.h"

#include <algorithm>
#include <cstring>

namespace KUtils {

namespace {

/// A product, as in the renderer's own copy of these operations; Color::mean divides, which rounds differently.
float meanOf(const Color& color)
{
    return color.sum() * 0.33333334f;
}

template <class T>
std::span<std::byte> bytesOf(T& field)
{
    return std::as_writable_bytes(std::span(&field, 1));
}

/// The extra-channel buffer promises no alignment.
void addPlainColor(std::byte* destination, const std::byte* source, const Color& weight)
{
    Color sum, added;
    std::memcpy(&sum, destination, sizeof sum);
    std::memcpy(&added, source, sizeof added);
    sum += added * weight;
    std::memcpy(destination, &sum, sizeof sum);
}

} // namespace

// Prepares the fields as neutral starting values: black and 0 for a sum, white transparency for
// layers, so that the first layer counts in full.
void RenderChannelResults::reset(AccumulationMode mode)
{
    const std::uint32_t modeMark = std::uint32_t(mode) + 1;
    // The marks are 1 to 3 for the three modes, so 0 means that the buffer was changed or never
    // reset. After a Composite reset the flags hold 2 << 1 = 4; a second one reads back 2 and
    // skips the buffer.
    if ((flags_ & kResetModeMask) >> kResetModeShift != modeMark)
        resetExtraChannels(mode);
    flags_ = modeMark << kResetModeShift; // Also for a mode too large for the two bits, as the renderer does.

    const bool compositing = mode != AccumulationMode::Sum;
    color = alpha = rawColor = atmosphere = kBlack;
    transparency = alphaTransparency = compositing ? kWhite : kBlack;
    objectId = -1;
    normal = {};
    depth = compositing ? -kLargeFloat : 0.0f;
    coverage = compositing ? 1.0f : 0.0f;
}

void RenderChannelResults::resetExtraChannels(AccumulationMode mode)
{
    // Copying the prepared image replaces one virtual call per channel. A mode outside 0 to 2,
    // including a negative one, which becomes huge as size_t, goes to the handlers instead.
    if (size_t(mode) < channels_->resetImages.size()) {
        std::copy_n(channels_->resetImages[size_t(mode)], channels_->bufferSize, extraChannels_);
        return;
    }
    const std::span<const RenderChannel> channels = channels_->channels();
    for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel)
        channel->handler->reset(extraChannels_ + channel->offset, mode);
}

void RenderChannelResults::add(const RenderChannelResults& other, const Color& weight, AccumulationMode mode)
{
    // Must come before the fixed fields: the handlers are told whether a contribution was already
    // taken, and sum and composite set that bit.
    addExtraChannels(other, weight, mode);
    if (mode == AccumulationMode::Sum)
        sum(other, weight);
    else
        composite(other, mode);
}

void RenderChannelResults::addExtraChannels(const RenderChannelResults& other, const Color& weight,
                                            AccumulationMode mode)
{
    if (channels_->hasExtraChannels) {
        for (const RenderChannel& channel : channels_->channels()) {
            // Such a channel keeps the destination's value, though scale still reaches it.
            if (channel.flags.has(RenderChannelFlag::NotAdded))
                continue;
            std::byte* const destination = extraChannels_ + channel.offset;
            const std::byte* const source = other.extraChannels_ + channel.offset;
            // The shortcut adds source times weight in every mode; only the handler gets to see
            // the mode and the taken bit.
            if (channel.flags.has(RenderChannelFlag::PlainColor))
                addPlainColor(destination, source, weight);
            else
                channel.handler->add(destination, source, weight, taken(), mode);
        }
    }
    markExtraChannelsChanged();
}

void RenderChannelResults::sum(const RenderChannelResults& other, const Color& weight)
{
    color += other.color * weight;
    alpha += other.alpha * weight;
    rawColor += other.rawColor * weight;
    transparency += other.transparency * weight;
    alphaTransparency += other.alphaTransparency * weight;
    atmosphere += other.atmosphere * weight;

    // Fields that are not colours need a single weight: (0.25, 0.5, 0.75) sums to 1.5 and gives
    // about 0.5.
    const float mean = meanOf(weight);
    normal += other.normal * mean;
    depth += other.depth * mean;
    coverage += other.coverage * mean;

    // Ids cannot be averaged, so the first contribution's id stays.
    if (!taken())
        objectId = other.objectId;
    flags_ |= kTaken;
}

void RenderChannelResults::composite(const RenderChannelResults& other, AccumulationMode mode)
{
    // These lines need the transparency of the layers in front, so it is updated only afterwards.
    // With 0.25 left, a layer of colour 0.8 and transparency 0.5 adds 0.2 and leaves 0.125.
    color += other.color * transparency;
    rawColor += other.rawColor * transparency;
    atmosphere += other.atmosphere * transparency;
    alpha += other.alpha * alphaTransparency;
    transparency *= other.transparency;
    alphaTransparency *= other.alphaTransparency;

    // CompositeColors never sets the taken bit, so the depth, normal, id and coverage stay as they
    // were, and a later Composite layer can still supply them.
    if (mode == AccumulationMode::Composite && !taken()) {
        objectId = other.objectId;
        normal = other.normal;
        depth = other.depth;
        coverage = other.coverage;
        flags_ |= kTaken;
    }
}

void RenderChannelResults::scale(const Color& factor, AccumulationMode mode)
{
    // Every channel goes through its handler here, plain colours included. The object id and the
    // taken bit are not affected by scaling.
    for (const RenderChannel& channel : channels_->channels())
        channel.handler->scale(extraChannels_ + channel.offset, factor, mode);
    markExtraChannelsChanged();

    for (Color* field : {&color, &alpha, &rawColor, &transparency, &alphaTransparency, &atmosphere})
        *field *= factor;
    const float mean = meanOf(factor);
    normal *= mean;
    depth *= mean;
    coverage *= mean;
}

void RenderChannelResults::setChannel(int index, const void* value)
{
    if (index < 0 || index >= channels_->channelCount)
        return;
    const RenderChannel& channel = channels_->channelTable[index];
    // The index selects a table entry, and its id then decides the target: the object id and depth
    // go to the fixed fields, everything else to the extra buffer.
    const auto standard = StandardChannel(channel.id);
    if (standard == StandardChannel::ObjectId || standard == StandardChannel::Depth)
        setField(standard, value);
    else
        setExtraChannel(channel, value);
}

void RenderChannelResults::setAlias(int id, const void* value)
{
    // An id without a fixed field copies zero bytes here, so no check is needed. The taken bit
    // stays as it is, so a first sum still replaces an object id set this way.
    setField(StandardChannel(id), value);

    // Ids 1 to 192 have a list of their own. All others share list 0, whose entries must be
    // compared: id 200 scans it and sets only channels with id 200.
    const bool hasOwnList = id >= 1 && id <= RenderChannelSet::kMaxListedId;
    for (const int index : channels_->channelsById[hasOwnList ? id : 0].view()) {
        const RenderChannel& channel = channels_->channelTable[index];
        if (hasOwnList || channel.id == id)
            setExtraChannel(channel, value);
    }
}

void RenderChannelResults::setExtraChannel(const RenderChannel& channel, const void* value)
{
    channel.handler->set(extraChannels_ + channel.offset, value);
    markExtraChannelsChanged();
}

// The span is a writable view into this record, and its size tells getField and setField how many
// bytes to copy.
std::span<std::byte> RenderChannelResults::fieldPtr(StandardChannel channel)
{
    switch (channel) {
    case StandardChannel::Color:
        return bytesOf(color);
    case StandardChannel::Alpha:
        return bytesOf(alpha);
    case StandardChannel::Transparency:
        return bytesOf(transparency);
    case StandardChannel::RawColor:
        return bytesOf(rawColor);
    case StandardChannel::Depth:
        return bytesOf(depth);
    case StandardChannel::ObjectId:
        return bytesOf(objectId);
    case StandardChannel::Normal:
        return bytesOf(normal);
    case StandardChannel::AlphaTransparency:
        return bytesOf(alphaTransparency);
    case StandardChannel::Coverage:
        return bytesOf(coverage);
    case StandardChannel::Atmosphere:
        return bytesOf(atmosphere);
    }
    return {};
}

void RenderChannelResults::getField(StandardChannel channel, void* value) const
{
    // The cast only reuses the lookup; the field is read, not written. `value` must have room for
    // the whole field.
    std::ranges::copy(const_cast<RenderChannelResults*>(this)->fieldPtr(channel), static_cast<std::byte*>(value));
}

void RenderChannelResults::setField(StandardChannel channel, const void* value)
{
    const std::span<std::byte> field = fieldPtr(channel);
    // Copies raw bytes without conversion, so `value` needs no alignment but must already have the
    // field's type.
    std::copy_n(static_cast<const std::byte*>(value), field.size(), field.data());
}

} // namespace KUtils
