#pragma once

#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "kutils/transform.h"

#include <cstdint>

namespace CDRUtils {
class CdrParallel;
}

/// Reads one particle system for the particle shader. The main plug-in implements it, and the bridge calls it through
/// the main plug-in's table: the order of the virtual functions, the three reserved ones included, is that table's.
/// Times are in ticks; positions, sizes and velocities (per frame) are in the render's world space.
class HostParticleSystem {
public:
    /// What the bridge hands to getCollectCount() for `options`: nothing asked beyond the count.
    static constexpr int kPlainCount = 0;

    virtual ~HostParticleSystem() = default;

    // Each makes one getter usable. They are called from different jobs of `pass` at once, and only when needed.
    virtual void preparePositions(double t, CDRUtils::CdrParallel& pass) = 0;
    virtual void prepareSizes(double t, CDRUtils::CdrParallel& pass) = 0;
    virtual void prepareVelocities(double t, CDRUtils::CdrParallel& pass) = 0;
    virtual void prepareIds(double t) = 0;
    virtual void prepareAges(double t) = 0;

    // Operations of the main plug-in's own that hold these places in its table. The bridge never calls them.
    virtual void reservedAfterPrepare() = 0;
    virtual void reservedBeforeVelocityQuery() = 0;

    virtual bool hasVelocities() const = 0;

    virtual void reservedBetweenQueries() = 0;

    virtual bool hasAges() const = 0;

    // Called from many threads, each with the particle's index and a place for its value. A getter whose channel is
    // missing or unprepared leaves that place alone.
    virtual void getPosition(int particle, KUtils::Vector* position) const = 0;
    virtual void getSize(int particle, float* radius) const = 0;
    virtual void getVelocity(int particle, KUtils::Vector* velocity) const = 0;
    virtual void getId(int particle, int32_t* id) const = 0;
    /// Whether an age was written.
    virtual bool getAge(int particle, float* age) const = 0;

    virtual bool isValid() const = 0;
    virtual void getName(CDRUtils::CdrString& name) const = 0;

    /// How many particles to collect. `owner` is the particle shader's value for its readers, passed on as it stands;
    /// `options` is kPlainCount. To have only some of the particles, a reader lists as many in `indices`, which it
    /// must otherwise leave empty. It sets `singleThread` when it cannot be read concurrently.
    virtual int getCollectCount(void* owner, double t, int options, bool& singleThread,
                                CDRUtils::CdrArray<int>& indices) = 0;
    virtual void beginCollect() = 0;
    virtual void endCollect() = 0;
};

/// The displacement of a liquid's surface, which the particles on it must follow.
class HostDisplacement {
public:
    /// What the bridge hands to sample() for `option`: the main plug-in's default.
    static constexpr float kDefaultSampleOption = -1.0f;

    KUtils::Transform transform = KUtils::Transform::identity(); ///< From a particle's position to a sample point.
    KUtils::Matrix rotation = KUtils::Matrix::identity();        ///< From a sample to the particle's offset.

    /// Called from many threads; `job` tells them apart. The vector comes back through the caller's result buffer,
    /// as any returned class does with the hosts' compiler.
    virtual KUtils::Vector sample(int verticalAxis, const KUtils::Vector& point, float option, int job) const = 0;

protected:
    ~HostDisplacement() = default;
};
