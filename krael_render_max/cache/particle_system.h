#pragma once

#include "cache/cache_interfaces.h"
#include "cache/particle_channels.h"
#include "cdrutils/allocation.h"
#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "kutils/critical_section.h"

#include <array>

namespace CDRUtils {
template <int Axes>
class SGCompressor;
}

/// A named set of particles and their channels, without the means to decompress them.
/// The main plug-in builds against these fields and the virtual functions of ICdrCacheParticleSystem, in their order.
class CindraFramePartSysMinimal : public ICdrCacheParticleSystem {
public:
    using Bytes = CDRUtils::CdrArray<char, long long>;

    /// Decoded values never change while the frame is shared, so they may be read without the lock.
    struct Channel {
        mutable KUtils::CriticalSection lock; ///< Guards the decompression.
        ParticleCompression method = ParticleCompression::Stored;
        Bytes compressed;
        Bytes values;                                        ///< Components interleaved.
        std::array<CDRUtils::CdrArray<char>, 2> hostBuffers; ///< The main plug-in's; only ever freed here.

        /// Frees everything that the channel holds.
        void clear();
    };

    CDRUtils::CdrString name;
    uint32_t channelMask = 0; ///< Bit c: channel c holds data, or would in a frame that is not header-only.
    int32_t systemValue = 0;  ///< From the cache, for the main plug-in.
    int32_t count = 0;
    std::array<std::byte, 8> systemData{}; ///< From the cache, for the main plug-in.
    std::array<Channel, ParticleChannels::kCount> channelRecords;

    CindraFramePartSysMinimal();
    ~CindraFramePartSysMinimal() override;

    const char* getName() const override;
    int getCount() const override;
    bool getParticleChannel(int64_t particle, int channel, void* out) override;
    bool hasChannel(int channel) const override;
    int channelElementSize(int channel) const override;
    ParticleValueType channelType(int channel) const override;
    int channelComponents(int channel) const override;

protected:
    std::array<CDRUtils::HeapPtr<CDRUtils::SGCompressor<1>>, ParticleChannels::kCount> compressors_;
};

/// A particle system of a cache frame. Channels are decompressed on first use.
/// One thread fills it; once its frame is shared, any number may read it.
class CindraFramePartSys final : public CindraFramePartSysMinimal {
public:
    /// Particle indices by ascending ID.
    struct IDORD : CDRUtils::CdrArray<int> {
        /// The decoded IDs, set once the order is built (also when it stays empty). Read without the lock, hence
        /// through an atomic reference.
        const int64_t* ids = nullptr;

        bool compare(const int& a, const int& b) const override { return ids[b] < ids[a]; }
    };

    /// Valid after buildIdOrder(). Stays empty when the IDs ascend as they are.
    IDORD idOrder;

    bool getParticleChannel(int64_t particle, int channel, void* out) override;
    int findById(int64_t id) override;

    /// Makes the channel's values available. A channel that turns out damaged is logged and holds no data afterwards.
    bool decompressChannel(int channel, bool discardCompressed);

    /// Whether a channel cannot give values: its stream turned out damaged, or its method is unknown.
    bool hasFailedChannel() const;

    /// The values of all `count` particles, or null. Bulk loops call this once, not getParticleChannel() per particle.
    const void* getChannelData(int channel, bool discardCompressed);

    /// The size of the channel's values for all particles.
    int64_t channelBytes(int channel) const;

    /// Sizes the channel for `count` particles and returns its undefined values; null when that makes no bytes or
    /// fails.
    void* allocChannel(int channel);

    /// Copies the values of all particles. `bytes` is checked against the channel's size unless it is -1.
    bool setChannelData(int channel, const void* source, int64_t bytes);

    /// Changes `count`. A different count drops the channels and the ID order, which no longer fit.
    void setCount(int32_t newCount);

    /// The channel's decoder, created on first use. Null when memory runs out.
    CDRUtils::SGCompressor<1>* getCompressor(int channel);

    /// Prepares idOrder. False when the system has no IDs or memory runs out.
    bool buildIdOrder();

private:
    bool expandChannel(int channel, bool discardCompressed);
    void forgetIdOrder();

    KUtils::CriticalSection orderLock_;
};
