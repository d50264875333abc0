#pragma once

#include "cache/cache_interfaces.h"
#include "cache/cache_params.h"
#include "cache/frame_lock.h"
#include "cache/grid_channel_proxy.h"
#include "cache/grid_channels.h"
#include "cache/import_result.h"
#include "cache/particle_system.h"
#include "cdrutils/allocation.h"
#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "cdrutils/vec.h"
#include "kutils/box.h"
#include "kutils/flags.h"
#include "kutils/memory.h"
#include "kutils/transform.h"

#include <array>
#include <climits>

class MTComputeParticlesBbox;

enum class FrameFlag : uint32_t {
    HighChannelBit = 0x1, ///< A copy of bit 31 of the channel flags.
    Downsampled = 0x2,    ///< The reader library reduced the grid.
    HeaderOnly = 0x4,     ///< No grid values were read.
    NotShareable = 0x8,   ///< The registry never hands the frame to another request.
    HasOwnTime = 0x10,    ///< params.time came from the file.
};

/// Particle bounds before any particle has widened them.
inline constexpr KUtils::Box kEmptyParticleBounds{KUtils::Vector(1e20f), KUtils::Vector(-1e20f)};

/// The fields of a cache frame. The main plug-in, the reader libraries and the particle operators all rely on their
/// order and widths, which is also why some are kept that this library never reads.
class CindraFrameDataMinimal : public ICdrCache, public KUtils::HeapObject {
public:
    using ChannelHandle = GridChannelProxy<float>;

    KUtils::Flags<FrameFlag> flags;
    std::array<CDRUtils::CdrArray<int, long long>, GridChannels::kSlotCount> channelArrays;
    std::array<int64_t, GridChannels::kSlotCount> chunkValues;

    /// The grid channels as the file stores them. A single word when the channels were filled directly.
    KUtils::Block<int32_t> packedGridData;
    int64_t packedGridDataSzInts = 0;

    uint32_t channelFlags = 0; ///< Bit c: the cache stores channel c.
    CDRUtils::Vec3i resolution{0, 0, 0};
    int32_t frameNumber = INT_MIN;
    int32_t version = INT_MAX; ///< Of the .ovr format.
    int32_t flushOnUnlock = 0;
    CacheParams params;
    float record9Float = 0.0f;

    /// Object space to voxel space, where cell (i, j, k) sits at (i, j, k).
    KUtils::Transform gridTransform = KUtils::Transform::identity();
    float velocityScale = 0.0f; ///< Turns stored velocities into voxels per frame.
    std::array<KUtils::Transform, 3> extraTransforms;

    /// By requested channel number. Empty until CindraFrameData::getGridChannel() is asked.
    std::array<ChannelHandle, GridChannels::kSlotCount> channels;

    CDRUtils::HeapPtr<CDRUtils::SGCompressor<1>> sgCompressor1;
    CDRUtils::HeapPtr<CDRUtils::SGCompressor<3>> sgCompressor3;
    KUtils::Box particleBounds = kEmptyParticleBounds;
    FrameLock lock; ///< Guards the channel handles and the compressors.
    CDRUtils::CdrString infoString;
    CDRUtils::CdrString path;
    CDRUtils::CdrString mapping; ///< The channel-mapping string that the frame was loaded with.
    int64_t fileTime = 0;
    float spareFloat = 1.0f;
    bool upAxisSwapped = false;
    int32_t refCount = 0; ///< Kept by the frame registry, under its lock.
    CDRUtils::HeapPtr<MTComputeParticlesBbox> bboxJob;
    std::array<std::byte, 24> chunk1005Data{};

    CindraFrameDataMinimal();
    ~CindraFrameDataMinimal() override;

    bool hasGridChannel(int channel) const override;

    /// As hasGridChannel(), but a speed that would have to be built from the velocity does not count.
    bool hasStoredChannel(int channel) const;

    /// Makes packedGridData the single word of a frame that has nothing to decompress. False when memory runs out.
    bool setPlaceholderGridData();

    void freePackedGridData();

    /// When memory runs out the frame is left without particle systems.
    virtual void setParticleSystemsCount(int count);

    /// With and without positions.
    virtual int getAllParticleSystemsCount() const;

    /// `index` must lie below getAllParticleSystemsCount().
    virtual CindraFramePartSys* getParticleSystemAt(int index);

protected:
    void resetExtraTransforms();
};

/// One time step of a simulation, held in memory. Grid channels stay compressed until first use.
///
/// One thread loads a frame. Once registered it is shared, and only the channel accessors change it, under its lock.
class CindraFrameData final : public CindraFrameDataMinimal {
public:
    CDRUtils::CdrArray<CindraFramePartSys> particleSystems;

    /// For each requested channel, the channel of the cache that supplies it.
    std::array<GridChannels::Enum, GridChannels::kCount> channelRemap;

    /// By channel number in the cache. Each shares its storage with the `channels` that it supplies.
    std::array<ChannelHandle, GridChannels::kCount> rawChannels;

    CindraFrameData();

    /// Reads an .ovr, .f3d or .vdb file. `frameTime` becomes the frame's time when the file states none.
    ImportResult loadFile(const char* filePath, const char* channelMapping, double frameTime, bool openWithoutWaiting,
                          bool headerOnly);

    /// Puts the header to the defaults that a reader starts from and releases the channels.
    void reset(bool headerOnly);

    /// Frees everything that a load allocated.
    void clear();

    void releaseChannels();
    void resetChannelRemap();

    /// The channel of the cache that supplies a requested one. Speed and packed colour cannot be remapped.
    GridChannels::Enum sourceChannel(int channel) const;

    /// Velocity is of no use unless all three components arrived.
    void dropIncompleteVelocity();

    /// Turns the frame between Y-up and Z-up: swaps the transform's images of y and z, then negates that of `row`.
    /// Row 1 and row 2 undo each other.
    void swapUpAxis(int row);

    /// The channel's handle, decompressed on first use; not valid when the frame cannot supply it.
    /// Takes the frame's lock and waits for any decompression, so bind the handle once, never per sample.
    ChannelHandle& getGridChannel(int channel);

    /// Whether a grid or particle channel turned out damaged. That shows only once the channel is asked for.
    bool hasFailedChannel();

    /// Writes the channel's minimum and its extent (max - min). False, with (0, 1), when it has no values.
    bool getChannelRange(int channel, float out[2]);

    /// Samples `count` consecutive channels trilinearly at a point in voxel space. Never decompresses: channels that
    /// getGridChannel() has not delivered leave their place in `out` as the caller filled it. When the first is such
    /// a one, all give 0 and the result is false.
    bool sampleChannels(const KUtils::Vector& point, int firstChannel, int count, float* out) const;

    /// As sampleChannels(), for one voxel, which is clamped into the grid; but channels not delivered give 0.
    bool gatherChannels(const CDRUtils::Vec3i& voxel, int firstChannel, int count, float* out) const;

    const float* getGridChannelData(int channel) override;
    void getGridResolution(int out[3]) const override;
    void getTransform(KUtils::Transform* out) const override;

    int getParticleSystemsCount() const override;
    CindraFramePartSys* getParticleSystem(int index) override;
    CindraFramePartSys* findParticleSystem(const char* name) override;
    void setParticleSystemsCount(int count) override;
    int getAllParticleSystemsCount() const override;
    CindraFramePartSys* getParticleSystemAt(int index) override;

    /// The index of the first system of that name, or -1.
    int findParticleSystemIndex(const char* name) const;

private:
    void supplyChannel(int channel);
    void decompressRawChannel(GridChannels::Enum channel);
    void expandPackedColor();
    void buildSpeed();
};
