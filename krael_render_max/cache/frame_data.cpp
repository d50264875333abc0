/*
 * Covers the upkeep of a cache frame in memory: resetting its header, freeing its data, answering
 * which channels it can supply, turning its up axis and finding its particle systems. The minimal
 * base acts as a frame without particle systems, and the full frame overrides those calls. clear()
 * frees storage but leaves the header fields alone, while reset() restores header defaults but
 * keeps the packed grid data and the particle systems. Both drop the channel handles on the way.
 */
#include "cache/frame_data.h"

#include "cache/codec/sg_compressor.h"
#include "cache/particle_bounds.h"

#include <algorithm>
#include <utility>

using namespace GridChannels;

CindraFrameDataMinimal::CindraFrameDataMinimal()
{
    chunkValues.fill(-1);
    resetExtraTransforms();
}

CindraFrameDataMinimal::~CindraFrameDataMinimal() = default;

bool CindraFrameDataMinimal::hasGridChannel(int channel) const
{
    // Speed can be derived, so it also counts when all three velocity components are stored; two
    // of them are not enough.
    return hasStoredChannel(channel) || (channel == ChSpeed && (channelFlags & kVelocityMask) == kVelocityMask);
}

bool CindraFrameDataMinimal::hasStoredChannel(int channel) const
{
    // The high flag is masked out so that it cannot pass for a channel. Packed colour makes each
    // colour channel count as stored, yet asking for ChRGB32 itself gives false.
    const uint32_t stored = channelFlags & ~kHighChannelFlag;
    return channel != ChRGB32 && ((stored & bit(channel)) || (isColor(channel) && (stored & bit(ChRGB32))));
}

bool CindraFrameDataMinimal::setPlaceholderGridData()
{
    packedGridData.reset(KUtils::allocZeroedElements<int32_t>(1));
    // The size follows the allocation, so a failure leaves a null block with size 0.
    packedGridDataSzInts = packedGridData ? 1 : 0;
    return packedGridData != nullptr;
}

void CindraFrameDataMinimal::freePackedGridData()
{
    packedGridData.reset();
    packedGridDataSzInts = 0;
}

void CindraFrameDataMinimal::setParticleSystemsCount(int) {}

int CindraFrameDataMinimal::getAllParticleSystemsCount() const
{
    return 0;
}

CindraFramePartSys* CindraFrameDataMinimal::getParticleSystemAt(int)
{
    return nullptr;
}

void CindraFrameDataMinimal::resetExtraTransforms()
{
    extraTransforms = {KUtils::Transform{}, KUtils::Transform{}, KUtils::Transform::identity()};
}

CindraFrameData::CindraFrameData()
{
    resetChannelRemap();
}

void CindraFrameData::reset(bool headerOnly)
{
    flags = {};
    flags.set(FrameFlag::HeaderOnly, headerOnly);
    resetExtraTransforms();
    velocityScale = 1.0f / 30.0f;
    params = {};
    record9Float = 0.001f;
    particleBounds = kEmptyParticleBounds;
    releaseChannels();
    chunkValues.fill(-1);
    channelFlags = 0;
    upAxisSwapped = false;
}

void CindraFrameData::clear()
{
    releaseChannels();
    for (auto& array : channelArrays)
        array.clear();
    freePackedGridData();
    particleSystems.clear();
    infoString.truncate(0);
}

void CindraFrameData::releaseChannels()
{
    // Both sets of handles go together, because a raw channel shares its storage with the channels
    // it supplies.
    for (ChannelHandle& handle : channels)
        handle.release();
    for (ChannelHandle& handle : rawChannels)
        handle.release();
}

void CindraFrameData::resetChannelRemap()
{
    for (int channel = 0; channel < kCount; ++channel)
        channelRemap[channel] = Enum(channel);
}

Enum CindraFrameData::sourceChannel(int channel) const
{
    // This check keeps a bad number from indexing outside channelRemap.
    if (channel < 0 || channel >= kCount)
        return ChNone;
    return channel == ChSpeed || channel == ChRGB32 ? Enum(channel) : channelRemap[channel];
}

void CindraFrameData::swapUpAxis(int row)
{
    KUtils::Matrix& matrix = gridTransform.m;
    // With rows (y, z), row 1 gives (-z, y); a following call with row 2 swaps that to (y, -z) and
    // negates back to (y, z). Calling twice with row 1 would end at (-y, -z) although
    // upAxisSwapped is false again.
    std::swap(matrix[1], matrix[2]);
    matrix[row] = -matrix[row];
    upAxisSwapped = !upAxisSwapped;
}

void CindraFrameData::getGridResolution(int out[3]) const
{
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = resolution[axis];
}

void CindraFrameData::getTransform(KUtils::Transform* out) const
{
    *out = gridTransform;
}

int CindraFrameData::getParticleSystemsCount() const
{
    return int(std::ranges::count_if(particleSystems, [](const CindraFramePartSys& system) {
        return system.hasChannel(ParticleChannels::Position);
    }));
}

CindraFramePartSys* CindraFrameData::getParticleSystem(int index)
{
    // The index drops only at systems with positions. If slots 0 and 2 have them, index 1 skips
    // slot 1 and returns slot 2.
    for (CindraFramePartSys& system : particleSystems)
        if (system.hasChannel(ParticleChannels::Position) && index-- == 0)
            return &system;
    return nullptr;
}

CindraFramePartSys* CindraFrameData::findParticleSystem(const char* name)
{
    const int index = findParticleSystemIndex(name);
    return index >= 0 ? &particleSystems[index] : nullptr;
}

void CindraFrameData::setParticleSystemsCount(int count)
{
    (void)particleSystems.setExactSize(count);
}

int CindraFrameData::getAllParticleSystemsCount() const
{
    return particleSystems.count();
}

CindraFramePartSys* CindraFrameData::getParticleSystemAt(int index)
{
    return &particleSystems[index];
}

int CindraFrameData::findParticleSystemIndex(const char* name) const
{
    for (int i = 0; i < particleSystems.count(); ++i)
        if (particleSystems[i].name == name)
            return i;
    return -1;
}
