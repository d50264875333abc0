// Access to the grid channels of a frame, which are decompressed when first asked for.

#include "cache/codec/sg_compressor.h"
#include "cache/codec/zip.h"
#include "cache/frame_data.h"
#include "cache/interior_cube.h"
#include "cache/ovr/ovr_format.h"
#include "cache/trilinear.h"
#include "cdrutils/log.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

using namespace GridChannels;
using CDRUtils::ByteSpan;
using CDRUtils::logMessage;
using CDRUtils::SGResult;
using ChannelHandle = CindraFrameData::ChannelHandle;

namespace {

/// The payload of a channel's record: nothing without a record, and no bytes for one that is cut off.
std::optional<ByteSpan> findPackedRecord(std::span<const int32_t> words, Enum channel)
{
    constexpr size_t kHeaderWords = 2;
    while (words.size() >= kHeaderWords && words[1] >= 1) {
        const std::span rest = words.subspan(kHeaderWords);
        const auto payloadWords = size_t(words[1]);
        if (words[0] == channel)
            return payloadWords <= rest.size() ? std::as_bytes(rest.first(payloadWords)) : ByteSpan();
        words = rest.subspan(std::min(payloadWords, rest.size()));
    }
    return std::nullopt;
}

SGResult inflatePackedColor(ByteSpan payload, std::span<float> words)
{
    CDRUtils::ByteReader bytes(payload);
    uint64_t streamBytes;
    const bool inflated = bytes.read(streamBytes) && streamBytes <= bytes.rest().size() &&
                          inflateZip(bytes.rest().first(streamBytes), std::as_writable_bytes(words));
    return inflated ? SGResult::Ok : SGResult::InvalidStream;
}

template <int Axes>
SGResult decompressWith(CDRUtils::HeapPtr<CDRUtils::SGCompressor<Axes>>& compressor, ByteSpan stream,
                        std::span<float> values)
{
    if (!compressor && !CDRUtils::newObject(compressor))
        return SGResult::OutOfMemory;
    return compressor->decompress(stream, values);
}

SGResult decodeRecord(CindraFrameData& frame, Enum channel, ByteSpan payload, std::span<float> values)
{
    if (payload.empty())
        return SGResult::InvalidStream;
    if (channel == ChRGB32)
        return inflatePackedColor(payload, values);
    return Ovr::hasOneAxisGrids(frame.version) ? decompressWith(frame.sgCompressor1, payload, values)
                                               : decompressWith(frame.sgCompressor3, payload, values);
}

const char* describeFailure(SGResult result)
{
    switch (result) {
    case SGResult::JobsNotRun:
        return "[INFO] Parts of the decompression jobs were not executed!\n";
    case SGResult::OutOfMemory:
        return "[ERROR] Out of memory during cache file decompression\n";
    default:
        return "[ERROR] Invalid cache file!\n";
    }
}

/// `packed` holds 0x00RRGGBB words in the place of floats.
void unpackColor(std::span<const float> packed, Enum channel, float* out)
{
    const int shift = 8 * (ChBlue - channel);
    for (size_t i = 0; i < packed.size(); ++i)
        out[i] = float(int((std::bit_cast<uint32_t>(packed[i]) >> shift) & 0xFF)) * (1.0f / 255.0f);
}

class MTBuildScalarSpeedFromVelocity final : public CDRUtils::CdrParallel {
public:
    MTBuildScalarSpeedFromVelocity(const CindraFrameData& frame, float* speed) : frame_(frame), speed_(speed) {}

    void doParallelJob(CDRUtils::Job& job) override
    {
        const auto& x = *frame_.channels[ChVelX].storage;
        const auto& y = *frame_.channels[ChVelY].storage;
        const auto& z = *frame_.channels[ChVelZ].storage;
        for (const int64_t i : job.items())
            speed_[i] = KUtils::Vector(x.read(i), y.read(i), z.read(i)).length();
    }

    const char* getName() const override { return "MTBuildScalarSpeedFromVelocity"; }

private:
    const CindraFrameData& frame_;
    float* speed_;
};

struct ValueRange {
    float min = FLT_MAX;
    float max = -FLT_MAX;

    bool isUnknown() const { return min > max; }
};

ValueRange knownRange(const ChannelHandle& handle)
{
    return handle.valid ? ValueRange{handle.storage->min, handle.storage->max} : ValueRange{handle.min, handle.max};
}

/// For a valid handle.
void storeRange(ChannelHandle& handle, ValueRange range)
{
    handle.min = handle.storage->min = range.min;
    handle.max = handle.storage->max = range.max;
}

ValueRange measureRange(const ChannelHandle::Storage& storage)
{
    ValueRange range;
    if (storage.isVDB) {
        vdbReadMinMax(storage.vdbGrid, storage.vdbGridIndex, &range.min, &range.max);
    } else if (!storage.data.empty()) {
        range = {storage.data[0], storage.data[0]};
        for (const float value : storage.data) {
            range.min = value >= range.min ? range.min : value;
            range.max = value > range.max ? value : range.max;
        }
    }
    return range;
}

/// What a row's channels without values give.
enum class Absent {
    Zero,
    Untouched, ///< Their place in `out` keeps what the caller put there, a default of its own.
};

/// Writes value(storage) for each of `count` channels.
template <Absent absent, class Value>
void readChannels(const CindraFrameData& frame, int firstChannel, int count, float* out, Value value)
{
    for (int i = 0; i < count; ++i) {
        const int channel = firstChannel + i;
        if (channel < kSlotCount && frame.channels[channel].valid)
            out[i] = value(*frame.channels[channel].storage);
        else if constexpr (absent == Absent::Zero)
            out[i] = 0.0f;
    }
}

bool isDelivered(const CindraFrameData& frame, int channel)
{
    return channel >= 0 && channel < kSlotCount && frame.channels[channel].valid;
}

[[gnu::noinline]] void sampleAnywhere(const CindraFrameData& frame, const KUtils::Vector& point, int firstChannel,
                                      int count, float* out)
{
    const TrilinearStencil stencil(frame.channels[firstChannel].storage->resolution, point);
    readChannels<Absent::Untouched>(frame, firstChannel, count, out,
                                    [&](const auto& storage) { return stencil.sum(storage); });
}

/// Three dense channels in a row at a point inside the grid: a vector comes out as a pair and one, the pair sharing its
/// last additions. False, with `out` yet to be written, for a point that is not inside (`InteriorBounds::contains`),
/// and when the three do not all fit in the frame's slots or one of them is not delivered or not dense. Written out
/// for three, as particle operators ask for a vector millions of times a step: every pointer and stride stays in a
/// register that the caller need not save.
bool sampleDenseVector(const CindraFrameData& frame, const KUtils::Vector& point, int firstChannel, float* out)
{
    if (unsigned(firstChannel) > unsigned(kSlotCount - 3))
        return false;
    const ChannelHandle* const row = &frame.channels[firstChannel];
    const float* const x = row[0].denseValues();
    const float* const y = row[1].denseValues();
    const float* const z = row[2].denseValues();
    if (!x || !y || !z)
        return false;
    const InteriorBounds bounds(row->storage->resolution);
    const __m128 p = InteriorBounds::toVector(point);
    if (!bounds.contains(p))
        return false;
    const InteriorCube cube(bounds, p);
    cube.sumTwo(x, y, out);
    out[2] = cube.sum(z);
    return true;
}

/// As `CindraFrameData::sampleChannels`, for any number of channels.
[[gnu::noinline]] bool sampleRow(const CindraFrameData& frame, const KUtils::Vector& point, int firstChannel, int count,
                                 float* out)
{
    if (!isDelivered(frame, firstChannel)) {
        std::fill_n(out, count, 0.0f);
        return false;
    }
    const ChannelHandle* const row = &frame.channels[firstChannel];
    const InteriorBounds bounds(row->storage->resolution);
    const __m128 p = InteriorBounds::toVector(point);
    if (count <= kSlotCount - firstChannel && bounds.contains(p)) {
        // Held grids too: the reader library sums from the same corner with the same weights as the general path.
        const InteriorCube cube(bounds, p);
        int sampled = 0;
        for (; sampled < count && row[sampled].valid; ++sampled)
            out[sampled] = cube.sum(*row[sampled].storage);
        if (sampled == count)
            return true;
    }
    sampleAnywhere(frame, point, firstChannel, count, out);
    return true;
}

/// A raw channel whose stream is damaged keeps its emptied storage, so that it is neither decoded again for every
/// request nor mistaken for one that was never asked for. The frame has no room for a mark of its own: other modules
/// lay it out.
bool isDamaged(const ChannelHandle& raw)
{
    return raw.storage && !raw.valid;
}

} // namespace

ChannelHandle& CindraFrameData::getGridChannel(int channel)
{
    if (channel < 0 || channel >= kSlotCount)
        channel = ChNone;

    const std::lock_guard guard(lock);
    if (!channels[channel].valid)
        supplyChannel(channel);
    return channels[channel];
}

/// Writes to the handle only to make it valid, so that threads which hold it already may go on reading it.
void CindraFrameData::supplyChannel(int channel)
{
    const Enum source = sourceChannel(channel);
    if (source == ChNone)
        return;
    if (source == ChRGB32)
        return expandPackedColor();

    ChannelHandle& raw = rawChannels[source];
    if (!raw.valid)
        decompressRawChannel(source);
    if (!raw.valid && source == ChSpeed)
        buildSpeed();

    if (raw.valid) {
        if (const ValueRange stated = knownRange(channels[channel]); stated.min <= stated.max)
            storeRange(raw, stated);
        channels[channel] = raw;
    } else if (isColor(source)) {
        expandPackedColor();
    }
}

void CindraFrameData::decompressRawChannel(Enum channel)
{
    ChannelHandle& raw = rawChannels[channel];
    if (!packedGridData || isDamaged(raw))
        return;
    const std::optional payload = findPackedRecord({packedGridData.get(), size_t(packedGridDataSzInts)}, channel);
    if (!payload || !raw.allocate(resolution))
        return;

    const SGResult result = decodeRecord(*this, channel, *payload, raw.storage->data);
    if (result == SGResult::Ok)
        return;
    logMessage("%s", describeFailure(result));
    if (result != SGResult::InvalidStream) {
        raw.release(); // Worth another try: memory may come back, and jobs that did not run may run.
        return;
    }
    raw.storage->clear();
    raw.valid = false;
    raw.min = ChannelHandle::Storage::unknownMin();
    raw.max = ChannelHandle::Storage::unknownMax();
}

bool CindraFrameData::hasFailedChannel()
{
    const std::lock_guard guard(lock);
    // A header holds the systems' channel masks without their data.
    return std::ranges::any_of(rawChannels, isDamaged) ||
           (!flags.has(FrameFlag::HeaderOnly) &&
            std::ranges::any_of(particleSystems, &CindraFramePartSys::hasFailedChannel));
}

/// Leaves alone the colour channels that are valid already: other threads may be reading them.
void CindraFrameData::expandPackedColor()
{
    if (rawChannels[ChRed].valid && rawChannels[ChGreen].valid && rawChannels[ChBlue].valid)
        return;
    decompressRawChannel(ChRGB32);
    if (!rawChannels[ChRGB32].valid)
        return; // A damaged one stays, as its mark.
    const ChannelHandle packed = rawChannels[ChRGB32];
    rawChannels[ChRGB32].release();

    for (const Enum channel : {ChRed, ChGreen, ChBlue}) {
        ChannelHandle& raw = rawChannels[channel];
        if (raw.valid)
            continue;
        if (!raw.allocate(resolution)) {
            logMessage("[ERROR] Out of memory during RGB32 channel decompression\n");
            return;
        }
        unpackColor(packed.storage->data, channel, raw.denseValues());
    }

    for (int channel = 0; channel < kCount; ++channel)
        if (const Enum source = sourceChannel(channel); isColor(source) && !channels[channel].valid)
            channels[channel] = rawChannels[source];
}

void CindraFrameData::buildSpeed()
{
    for (const Enum component : {ChVelX, ChVelY, ChVelZ}) {
        // A mapping that feeds the speed into the velocity would make them ask for each other without end.
        if (sourceChannel(component) == ChSpeed || !getGridChannel(component).valid)
            return;
    }

    ChannelHandle& speed = rawChannels[ChSpeed];
    if (!speed.allocate(resolution))
        return;
    MTBuildScalarSpeedFromVelocity pass(*this, speed.denseValues());
    pass.splitWork(cellCount(resolution));
    pass.run();
}

const float* CindraFrameData::getGridChannelData(int channel)
{
    // getGridChannel() takes such a number for channel 0, which a mapping may have given a source.
    if (channel < 0 || channel >= kSlotCount)
        return nullptr;
    return getGridChannel(channel).denseValues();
}

bool CindraFrameData::getChannelRange(int channel, float out[2])
{
    if (channel < 0 || channel >= kSlotCount)
        return false;

    // The scan of a whole grid runs outside the lock, so that threads asking for other channels need not wait for it,
    // on a handle of its own, so that the values stay alive meanwhile. Two threads may both scan; either stores.
    ChannelHandle& handle = channels[channel];
    ValueRange range;
    ChannelHandle scanned;
    {
        const std::lock_guard guard(lock);
        if (knownRange(handle).isUnknown())
            getGridChannel(channel);
        range = knownRange(handle);
        if (range.isUnknown() && handle.valid)
            scanned = handle;
    }
    if (scanned.valid) {
        range = measureRange(*scanned.storage);
        const std::lock_guard guard(lock);
        if (handle.storage == scanned.storage && knownRange(handle).isUnknown())
            storeRange(handle, range);
        scanned.release(); // Storages change hands under the lock.
    }

    out[0] = range.isUnknown() ? 0.0f : range.min;
    out[1] = range.isUnknown() ? 1.0f : range.max - range.min;
    return !range.isUnknown();
}

bool CindraFrameData::sampleChannels(const KUtils::Vector& point, int firstChannel, int count, float* out) const
{
    // Particle operators ask for a vector millions of times a step. Other requests, and a vector at the grid's
    // border, stay out of line, so that the usual one saves no registers for them.
    if (count == 3 && sampleDenseVector(*this, point, firstChannel, out)) [[likely]]
        return true;
    return sampleRow(*this, point, firstChannel, count, out);
}

bool CindraFrameData::gatherChannels(const CDRUtils::Vec3i& voxel, int firstChannel, int count, float* out) const
{
    if (!isDelivered(*this, firstChannel)) {
        std::fill_n(out, count, 0.0f);
        return false;
    }
    const auto clamped = [&](int axis) { return std::max(std::min(voxel[axis], resolution[axis] - 1), 0); };
    const int64_t index = cellIndex(resolution, {clamped(0), clamped(1), clamped(2)});
    readChannels<Absent::Zero>(*this, firstChannel, count, out,
                               [&](const auto& storage) { return storage.read(index); });
    return true;
}
