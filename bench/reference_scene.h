#pragma once

#include "kutils/vector.h"

#include <embree3/rtcore.h>

namespace Bench {

/// One geometry in the reference ray tracer, built on one thread.
class ReferenceScene {
public:
    /// `fill` is given the new geometry, to set its buffers.
    template <typename Fill>
    ReferenceScene(RTCGeometryType type, Fill fill)
    {
        const RTCGeometry geometry = rtcNewGeometry(device_, type);
        fill(geometry);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene_);
    }
    ReferenceScene(const ReferenceScene&) = delete;
    ReferenceScene& operator=(const ReferenceScene&) = delete;

    ~ReferenceScene()
    {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }

    /// The distance of the first hit, or `tmax`.
    float trace(const KUtils::Vector& origin, const KUtils::Vector& dir, float tmax) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query;
        query.ray = {origin.x, origin.y, origin.z, 0.0f, dir.x, dir.y, dir.z, 0.0f, tmax, ~0u, 0, 0};
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &context, &query);
        return query.ray.tfar;
    }

private:
    RTCDevice device_ = rtcNewDevice("threads=1");
    RTCScene scene_ = rtcNewScene(device_);
};

} // namespace Bench
