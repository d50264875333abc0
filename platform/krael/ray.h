#pragma once

#include "kutils/color.h"
#include "kutils/flags.h"
#include "kutils/numeric.h"
#include "kutils/vector.h"

#include <cstdint>

namespace KUtils {

class GenericPrimitive;
class KraelContext;

/// Why a ray is traced. A spawned ray adds its own flags to those of its parent.
enum class RayFlag : uint64_t {
    Reflection = 0x2,
    Refraction = 0x4,
    Shadow = 0x8,
    GI = 0x10,
    Photon = 0x20,           ///< Carries light away from a source, for caustics.
    CountsDarkLights = 0x40, ///< A BRDF wants to hear even of the lights that gave it nothing.
    SharedSamples = 0x100,   ///< Its light samples are reused by neighbouring points.
    Diffuse = 0x200,
    Blurry = 0x1000,          ///< Its result is averaged so heavily that detail is wasted on it.
    Secondary = 0x8000,       ///< Started by a shader rather than by the camera.
    Gathered = 0x40000,       ///< Indirect, but its result is seen directly.
    SharedShadow = 0x80000,   ///< A shadow ray of a `SharedSamples` ray.
    NoGI = 0x200000,          ///< Its hits receive no indirect light.
    VolumeScatter = 0x800000, ///< Lights a point inside a volume.
    Cached = 0x2000000,       ///< Its result is stored and shown to other rays.
    Probe = 0x4000000,        ///< Only looks at what it meets.
    Coat = uint64_t{1} << 35, ///< Reflected by a material's outer layer.
};
using RayFlags = Flags<RayFlag>;

/// How much of its hits a ray is interested in.
enum class RayMode : int32_t {
    Color = 0,
    ColorAndNormal = 2,
    Estimate = 3, ///< A rough colour will do, as for indirect light.
};

/// A stretch of a line in world space. Points on it are `origin + direction * t` for t in [start, end].
struct RaySpan {
    Vector origin{};
    Vector direction{};
    float start = 0.0f;
    float end = kLargeFloat;

    Vector at(float t) const { return origin + direction * t; }
};

/// One query put to the primitives. A primitive that is hit lowers `closest` and names itself.
struct Ray : RaySpan {
    float closest = kLargeFloat;
    GenericPrimitive* hitPrimitive = nullptr;
    const void* hitObject = nullptr; ///< What a ray that leaves the hit starts on.
    KraelContext* context = nullptr;

    /// Where hits stop being of interest.
    float limit() const { return closest < end ? closest : end; }
};

} // namespace KUtils
