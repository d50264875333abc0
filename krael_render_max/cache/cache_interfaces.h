#pragma once

#include "kutils/transform.h"

#include <cstdint>

/// What a particle channel holds.
enum class ParticleValueType : int32_t {
    None = 0,
    Int32 = 6,
    Int64 = 7,
    Float = 10,
};

/// A cached particle system, as the main plug-in sees it. All operations may be called from many threads.
class ICdrCacheParticleSystem {
public:
    virtual const char* getName() const = 0;

    /// The number of particles, or 0 when the system has no positions.
    virtual int getCount() const = 0;

    /// Copies one particle's value, channelElementSize() bytes, to `out`. False when there is none.
    virtual bool getParticleChannel(int64_t particle, int channel, void* out) = 0;

    virtual bool hasChannel(int channel) const = 0;

    /// Bytes per particle.
    virtual int channelElementSize(int channel) const = 0;

    /// The index of the particle with this ID, or -1.
    virtual int findById(int64_t id) = 0;

    virtual ParticleValueType channelType(int channel) const = 0;

    /// Values of channelType() per particle.
    virtual int channelComponents(int channel) const = 0;

    virtual ~ICdrCacheParticleSystem() = default;
};

/// One time step of a simulation, as the main plug-in sees it. All operations may be called from many threads.
class ICdrCache {
public:
    virtual ~ICdrCache() = default;

    /// The channel's values, x fastest. Null when the frame lacks the channel or a reader library holds it.
    virtual const float* getGridChannelData(int channel) = 0;

    /// Whether the cache can supply the channel, by its own numbering: the channel mapping plays no part.
    virtual bool hasGridChannel(int channel) const = 0;

    virtual void getGridResolution(int out[3]) const = 0;

    /// The transform from object space to voxel space.
    virtual void getTransform(KUtils::Transform* out) const = 0;

    /// The number of particle systems that have positions.
    virtual int getParticleSystemsCount() const = 0;

    /// The index-th of the systems that have positions, or null.
    virtual ICdrCacheParticleSystem* getParticleSystem(int index) = 0;

    /// The first system of that name, with or without positions, or null.
    virtual ICdrCacheParticleSystem* findParticleSystem(const char* name) = 0;
};
