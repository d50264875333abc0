#pragma once

#include "cdrutils/array.h"
#include "kutils/box.h"

#include <cstdint>

/// Particles as they wait to be multiplied or splatted into fog.
struct RawParticles {
    template <typename T>
    using Array = CDRUtils::CdrArray<T, long long>;

    Array<KUtils::Vector> positions;
    Array<KUtils::Vector> velocities; ///< Empty, or one for each particle. Not scaled yet.
    Array<float> sizes;
    Array<int32_t> ids;                     ///< Of the collected particles; those that multiplication adds have none.
    KUtils::Box box = KUtils::Box::empty(); ///< Around the collected particles.

    long long count() const { return positions.count(); }

    /// Appends a job's particles, making room for `finalCount` at once. False when out of memory.
    [[nodiscard]] bool append(const RawParticles& more, long long finalCount);
};

/// Particles as rays meet them: spheres or points, never both.
struct RenderParticles {
    struct PRT {
        KUtils::Vector center; ///< At the frame's time.
        float radius;
        float radius2;
        float weight; ///< Where spheres overlap, the heavier one claims more for its cell.
    };

    struct PointPRT {
        KUtils::Vector position;
        float size;
    };

    CDRUtils::CdrArray<PRT> spheres;
    CDRUtils::CdrArray<PointPRT> points;

    // Each of these is empty or has one entry for each particle.
    CDRUtils::CdrArray<KUtils::Vector> velocities;            ///< World units per frame, times "velmult".
    CDRUtils::CdrArray<KUtils::Vector> negativeDisplacements; ///< Lead a sphere back to the undisplaced liquid.

    int count() const { return spheres.count() + points.count(); }
    KUtils::Vector velocityOf(int particle) const
    {
        return velocities.empty() ? KUtils::Vector{} : velocities[particle];
    }

    [[nodiscard]] bool append(const RenderParticles& more, long long finalCount);

    /// The last sphere takes its place.
    void removeSphere(int sphere);
};
