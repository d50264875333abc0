/*
 * Gives access to the channels of a particle system and finds particles by ID. A channel holds
 * compressed bytes, values or both; its first read goes through expandChannel() to
 * decodeChannel(), which picks the decoder by the stored method. Channel locks guard that step,
 * while setCount(), allocChannel() and setChannelData() take none and belong to the time before
 * other threads read. Of these setCount() comes first, since sizes follow from count and a new
 * count drops the channels.
 */
#include "cache/particle_system.h"

#include "cache/codec/particle_decoder.h"
#include "cache/codec/sg_compressor.h"
#include "cache/codec/zip.h"
#include "cdrutils/log.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

using CDRUtils::logMessage;
using CDRUtils::SGResult;
using KUtils::ScopedCriticalSection;

namespace {

// Bytes at the end that do not fill a whole T are left out: 10 bytes give two uint32_t.
template <class T>
std::span<T> viewAs(CindraFramePartSys::Bytes& bytes)
{
    return {reinterpret_cast<T*>(bytes.data()), size_t(bytes.count()) / sizeof(T)};
}

bool isKnown(ParticleCompression method)
{
    return method >= ParticleCompression::Stored && method <= ParticleCompression::ZipBitPlanes;
}

/// Fills the channel's values, which have been sized, from its compressed bytes.
SGResult decodeChannel(CindraFramePartSys& system, int channel)
{
    CindraFramePartSys::Channel& record = system.channelRecords[channel];
    const auto stream = viewAs<const std::byte>(record.compressed);
    const int components = channelComponentCount(channel);

    switch (record.method) {
    case ParticleCompression::Stored:
        return CDRUtils::ByteReader(stream).readBytes(record.values.data(), record.values.count())
                   ? SGResult::Ok
                   : SGResult::InvalidStream;
    case ParticleCompression::Zip:
        return inflateZip(stream, viewAs<std::byte>(record.values)) ? SGResult::Ok : SGResult::InvalidStream;
    case ParticleCompression::ZipBitPlanes:
        return decodeBitPlaneChannel(stream, components, viewAs<uint32_t>(record.values));
    case ParticleCompression::SGInterleaved:
    case ParticleCompression::SGPlanar:
        break;
    }

    // Both SG methods leave the switch to get here, since they share the channel's compressor and
    // differ just in the layout of the components.
    CDRUtils::SGCompressor<1>* compressor = system.getCompressor(channel);
    if (!compressor)
        return SGResult::OutOfMemory;
    return record.method == ParticleCompression::SGPlanar
               ? decodePlanarChannel(*compressor, stream, components, viewAs<float>(record.values))
               : compressor->decompress(stream, viewAs<float>(record.values));
}

} // namespace

void CindraFramePartSysMinimal::Channel::clear()
{
    compressed.clear();
    values.clear();
    for (auto& buffer : hostBuffers)
        buffer.clear();
}

// Defined here because the header merely declares SGCompressor, and compressors_ needs the
// complete type to delete its objects.
CindraFramePartSysMinimal::CindraFramePartSysMinimal() = default;
CindraFramePartSysMinimal::~CindraFramePartSysMinimal() = default;

const char* CindraFramePartSysMinimal::getName() const
{
    return name.ptr();
}

// Reports 0 for a system without positions, whatever count says.
int CindraFramePartSysMinimal::getCount() const
{
    return hasChannel(ParticleChannels::Position) ? count : 0;
}

bool CindraFramePartSysMinimal::getParticleChannel(int64_t, int, void*)
{
    return false;
}

bool CindraFramePartSysMinimal::hasChannel(int channel) const
{
    if (!ParticleChannels::isValid(channel))
        return false;
    const Channel& record = channelRecords[channel];
    const ScopedCriticalSection guard(record.lock);
    return !record.compressed.empty() || !record.values.empty();
}

int CindraFramePartSysMinimal::channelElementSize(int channel) const
{
    return channelComponentCount(channel) * int(sizeof(uint32_t));
}

ParticleValueType CindraFramePartSysMinimal::channelType(int channel) const
{
    if (!ParticleChannels::isValid(channel) || channelComponentCount(channel) == 0)
        return ParticleValueType::None;
    // An ID is stored as two 32-bit words but presented as one 64-bit value, so
    // channelComponents() answers 1 where channelElementSize() answers 8 bytes.
    if (channel == ParticleChannels::Id)
        return ParticleValueType::Int64;
    const bool isInteger = channel >= ParticleChannels::FirstInteger && channel <= ParticleChannels::LastInteger;
    return isInteger ? ParticleValueType::Int32 : ParticleValueType::Float;
}

int CindraFramePartSysMinimal::channelComponents(int channel) const
{
    return channel == ParticleChannels::Id ? 1 : channelComponentCount(channel);
}

bool CindraFramePartSys::getParticleChannel(int64_t particle, int channel, void* out)
{
    if (particle < 0 || particle >= count)
        return false;
    const auto* values = static_cast<const char*>(getChannelData(channel, true));
    if (!values)
        return false;

    const int bytes = channelElementSize(channel);
    // The offset is computed in 64 bits. Particle 5 of the position channel starts at byte 60, as
    // each position takes 12 bytes.
    std::memcpy(out, values + particle * bytes, bytes);
    return true;
}

bool CindraFramePartSys::decompressChannel(int channel, bool discardCompressed)
{
    if (!ParticleChannels::isValid(channel))
        return false;
    Channel& record = channelRecords[channel];
    const ScopedCriticalSection guard(record.lock);
    // When the values are already there, discardCompressed has no effect and any compressed bytes
    // stay.
    return !record.values.empty() || expandChannel(channel, discardCompressed);
}

bool CindraFramePartSys::hasFailedChannel() const
{
    for (int channel = 0; channel < ParticleChannels::kCount; ++channel) {
        const Channel& record = channelRecords[channel];
        const ScopedCriticalSection guard(record.lock);
        // A damaged stream leaves nothing behind of a channel that the file said it holds.
        const bool emptied = (channelMask >> channel & 1) && record.compressed.empty() && record.values.empty() &&
                             channelBytes(channel) > 0;
        // A channel with an unknown method keeps its compressed bytes, because expandChannel()
        // returns before it clears anything; hence the second test.
        if (emptied || (!record.compressed.empty() && !isKnown(record.method)))
            return true;
    }
    return false;
}

// The caller must hold the channel's lock, and the channel must have no values yet.
bool CindraFramePartSys::expandChannel(int channel, bool discardCompressed)
{
    Channel& record = channelRecords[channel];
    if (record.compressed.empty()) {
        logMessage("CindraFramePartSys::decompressChannel failed: no compression data!\n");
        return false;
    }
    if (!isKnown(record.method))
        return false;
    if (!record.values.setExactSize(channelBytes(channel)))
        return false;

    const SGResult result = decodeChannel(*this, channel);
    if (result == SGResult::InvalidStream)
        logMessage("[ERROR] Error decompressing particle channel %d with method %d\n", channel, int(record.method));
    else if (result == SGResult::OutOfMemory)
        logMessage("[ERROR] Out of memory decompressing particle channel %d with method %d\n", channel,
                   int(record.method));

    if (result == SGResult::OutOfMemory) {
        record.values.clear(); // The compressed data stays, for another try.
    } else if (result != SGResult::Ok) {
        // Dropping both buffers keeps half-decoded values from readers and stops further attempts.
        // The bit left in channelMask is what lets hasFailedChannel() notice the loss.
        record.clear();
    } else if (discardCompressed) {
        record.compressed.clear();
    }
    return result == SGResult::Ok;
}

const void* CindraFramePartSys::getChannelData(int channel, bool discardCompressed)
{
    if (!ParticleChannels::isValid(channel))
        return nullptr;
    Channel& record = channelRecords[channel];
    const ScopedCriticalSection guard(record.lock); // Once, since getParticleChannel() comes here for each particle.
    // A channel that was never filled gives null here without the log message that
    // decompressChannel() would cause.
    if (record.values.empty() && (record.compressed.empty() || !expandChannel(channel, discardCompressed)))
        return nullptr;
    return record.values.empty() ? nullptr : record.values.data();
}

int64_t CindraFramePartSys::channelBytes(int channel) const
{
    // Widened before multiplying: 200 million particles of 12 bytes make 2.4 billion bytes, more
    // than an int holds.
    return int64_t(count) * channelElementSize(channel);
}

void* CindraFramePartSys::allocChannel(int channel)
{
    if (count < 0 || !ParticleChannels::isValid(channel))
        return nullptr;
    // The order's ids pointer refers to the old ID values, which the resizing below may move or
    // free.
    if (channel == ParticleChannels::Id)
        forgetIdOrder();

    Channel& record = channelRecords[channel];
    return record.values.setExactSize(channelBytes(channel)) && !record.values.empty() ? record.values.data() : nullptr;
}

bool CindraFramePartSys::setChannelData(int channel, const void* source, int64_t bytes)
{
    // The size is checked before allocating, so a mismatch leaves the present values and the ID
    // order untouched. For 100 particles a velocity channel expects 1200 bytes.
    void* values = bytes == -1 || bytes == channelBytes(channel) ? allocChannel(channel) : nullptr;
    if (values)
        std::memcpy(values, source, channelBytes(channel));
    return values != nullptr;
}

void CindraFramePartSys::setCount(int32_t newCount)
{
    if (newCount == count)
        return;
    count = newCount;
    channelMask = 0;
    for (Channel& record : channelRecords)
        record.clear();
    forgetIdOrder();
}

// Takes no lock itself. decodeChannel() gets here with the channel's lock held, which keeps two
// threads from creating the same compressor.
CDRUtils::SGCompressor<1>* CindraFramePartSys::getCompressor(int channel)
{
    if (!ParticleChannels::isValid(channel) || (!compressors_[channel] && !CDRUtils::newObject(compressors_[channel])))
        return nullptr;
    return compressors_[channel].get();
}

bool CindraFramePartSys::buildIdOrder()
{
    std::atomic_ref published(idOrder.ids);
    // Acquire pairs with the release store at the end: whoever sees the pointer set also sees the
    // finished entries of idOrder.
    if (published.load(std::memory_order_acquire))
        return true;

    const ScopedCriticalSection guard(orderLock_);
    // This takes the ID channel's lock while holding orderLock_, so code that holds a channel lock
    // must not call buildIdOrder().
    const auto* ids = static_cast<const int64_t*>(getChannelData(ParticleChannels::Id, true));
    if (!ids || published.load(std::memory_order_relaxed))
        return ids != nullptr;

    // IDs {3, 7, 9} need no order, while {7, 3, 9} get {1, 0, 2}. A non-null ids means at least
    // one value, so ids[0] exists.
    if (ids[0] < 0 || !std::is_sorted(ids, ids + count)) {
        IDORD order; // Sorted aside, because other threads take set IDs for a finished order.
        order.ids = ids;
        if (!order.setExactSize(count))
            return false;
        std::iota(order.begin(), order.end(), 0);
        order.sort();
        idOrder.swap(order);
    }
    published.store(ids, std::memory_order_release);
    return true;
}

void CindraFramePartSys::forgetIdOrder()
{
    idOrder.clear();
    idOrder.ids = nullptr;
}

// Binary search over ranks, which particleAt() turns into particle indices. If several particles
// share an ID, whichever the search meets first is returned.
int CindraFramePartSys::findById(int64_t id)
{
    if (!buildIdOrder())
        return -1;

    const auto particleAt = [this](int rank) { return idOrder.empty() ? rank : idOrder[rank]; };
    int low = 0;
    int high = count;
    // Keeps the candidates in [low, high) until one is left, which the return below checks. With
    // IDs {7, 3, 9}, looking for 3 meets 7 at rank 1, sets high to 1 and ends at rank 0, which is
    // particle 1.
    while (high - low > 1) {
        const int middle = std::midpoint(low, high);
        const int64_t found = idOrder.ids[particleAt(middle)];
        if (found == id)
            return particleAt(middle);
        (id < found ? high : low) = middle;
    }
    return idOrder.ids[particleAt(low)] == id ? particleAt(low) : -1;
}
