#pragma once

#include "krael/core.h"
#include "krael/lighting_result.h"
#include "krael/primitive.h"
#include "krael/random.h"
#include "krael/ray.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace KUtils {

class BSDFSampler;
class KRenderInstance;
class RenderChannelResults;

/// A context's `tableIndex` lies below this.
inline constexpr int kRayTableCount = 64;

/// Lends out the render-channel results of one thread.
class RenderChannelProvider {
public:
    /// Null when out of memory.
    virtual RenderChannelResults* newResults() = 0;
    virtual void deleteResults(RenderChannelResults* results) = 0;

protected:
    ~RenderChannelProvider() = default;
};

/// What belongs to one render thread.
struct ThreadData {
    int32_t threadIndex = 0;
    LightingResultsAllocator* lightingResultsAllocator = nullptr;
};

/// The media around a ray, innermost last.
struct MediumList {
    static constexpr int32_t kCapacity = 8;

    std::array<const KraelMedium*, kCapacity> media{};
    int32_t count = 0;

    const KraelMedium* innermost() const { return count > 0 ? media[count - 1] : nullptr; }

    /// Media nested deeper than the capacity are ignored.
    void enter(const KraelMedium& medium)
    {
        if (count < kCapacity)
            media[count++] = &medium;
    }

    void leave(const KraelMedium& medium)
    {
        count = int32_t(std::remove(media.begin(), media.begin() + count, &medium) - media.begin());
    }
};

/// A context's ray and what it has inherited.
struct RayState : RaySpan {
    const void* startObject = nullptr; ///< See `SurfaceInfo::object`.
    RayFlags flags;
    RayMode mode = RayMode::Color;
    int32_t level = 0;           ///< 0 for camera rays, one more for each spawned ray.
    int32_t depth = 0;           ///< The number of GI bounces that led here.
    int32_t specularDepth = 0;   ///< The number of reflections and refractions by materials that led here.
    float time = 0.0f;           ///< Within the shutter interval, from 0 to 1.
    Color weight = kWhite;       ///< How much of the ray's colour reaches the pixel.
    Color power = kWhite;        ///< The light that a photon carries.
    float probability = 1.0f;    ///< The density with which a BRDF chose the direction.
    const void* light = nullptr; ///< The light that a shadow ray or a photon belongs to.
    Vector marker{};             ///< For shaders to recognise rays of their own. Not inherited.

    /// Makes the ray endless, from a point of `object`. The direction may have any length.
    void aim(const Vector& from, const Vector& towards, const void* object)
    {
        static_cast<RaySpan&>(*this) = {from, normalize(towards)};
        startObject = object;
    }

    /// True also for the rays that merely carry a camera ray on.
    bool isCameraRay() const
    {
        return !flags.hasAny({RayFlag::Reflection, RayFlag::Refraction, RayFlag::Shadow, RayFlag::GI, RayFlag::Photon});
    }
};

/// The outcome of shading one hit, or of tracing a whole ray. The colour is premultiplied.
struct ShadeResult {
    Color color = kBlack;
    Color transparency = kWhite;
    Color alpha = kBlack;
    Color alphaTransparency = kWhite; ///< What lets the alpha of later hits through.
};

enum class HitKind : int32_t {
    Surface = 1,
    Volume = 2, ///< Light arrives from all sides, and the normals only face the ray.
};

/// One ray, the hit that is being shaded on it, and the renderer's services for that hit.
/// A context belongs to one thread. Those that it spawns must be released before it is.
class KraelContext {
public:
    /// A child ray that starts at the hit, with `weight` and `flags` on top of this ray's; the caller aims it.
    virtual KraelContext& spawn(const Color& weight, RayFlags flags) = 0;

    /// A child with this context's ray, level and hit but results of its own: for lighting another point of the ray.
    /// Draws nothing from this context's random sequence.
    virtual KraelContext& duplicate() = 0;

    /// Gives a spawned or duplicated context back.
    virtual void release() = 0;

    /// Shades everything along the ray. `result` holds the outcome, of which the colour is returned.
    virtual Color trace() = 0;

    /// The nearest hit along the ray, unshaded. Each call counts as a new ray.
    virtual bool findHit(SurfaceInfo& surface) = 0;

    /// Adds the light that `bsdf` scatters at the hit, shadows included, to `result.color` and to the light selects.
    virtual void evaluateLights(BSDFSampler& bsdf) = 0;

    /// The mean indirect light that arrives at the hit. Black without GI.
    virtual Color getIrradiance() = 0;

    /// Shades the hit with the material of the instance's node.
    virtual void shadeWithMaterial(KRenderInstance& instance) = 0;

    /// The next number of the context's sequence, in [0, 1).
    float nextRandom()
    {
        ++sample.draws;
        return randomAt(sample, 0);
    }

    void setHit(const SurfaceInfo& surface, HitKind kind)
    {
        hit = surface;
        hitKind = kind;
    }

    /// The volume whose inside is being lit; null on a surface.
    const void* currentVolume() const { return hitKind == HitKind::Volume ? hit.object : nullptr; }

    /// Tells the renderer whose light lists and material apply to the hit.
    void selectRenderInstance(KRenderInstance* instance) { renderInstance = instance; }

    const ThreadData& getThreadData() const { return *threadData; }
    const RenderSettings& settings() const { return *core->settings; }

    KraelCore* core = nullptr;
    const ThreadData* threadData = nullptr;
    KraelContext* parent = nullptr;

    /// Together with the thread and `ray.level`, the key under which a primitive may keep what it knows of the ray.
    /// The id stays the same while a ray continues through transparent hits.
    int32_t tableIndex = 0;
    uint32_t rayId = 0;

    RayState ray;
    SampleState sample;
    float imageX = 0.0f;
    float imageY = 0.0f;

    MediumList media;
    Color mediumTransmittance = kWhite; ///< From the ray's origin to the hit.

    SurfaceInfo hit;
    HitKind hitKind = HitKind::Surface;
    KRenderInstance* renderInstance = nullptr;
    Color surfaceColor = kWhite; ///< The colour of the hit as far as the renderer knows it.
    float coverage = 0.0f;       ///< How much of the ray's footprint the hit covers, when known.

    ShadeResult result;

    /// Null unless render elements are wanted of this hit. Mattes have a record of their own.
    RenderChannelResults* channels = nullptr;
    RenderChannelResults* matteChannels = nullptr;
    RenderChannelProvider* channelProvider = nullptr;

    LightingResult lightSelect;
    Color lightSelectMultiplier = kWhite;
    uint64_t receivedLightSelects = 0; ///< The indices whose light is meant for an element further up the path.

protected:
    ~KraelContext() = default;
};

/// Owns a spawned or duplicated context.
class ScopedContext {
public:
    explicit ScopedContext(KraelContext& context) : context_(context) {}
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
    ~ScopedContext() { context_.release(); }

    KraelContext& operator*() const { return context_; }
    KraelContext* operator->() const { return &context_; }

private:
    KraelContext& context_;
};

/// Turns `child`, which was spawned at the hit of `context`, into `direction`.
/// Rays carry no footprint of their own, so there is nothing else to derive.
inline void setReflectDerivs(KraelContext& child, const KraelContext& context, const Vector& direction)
{
    child.ray.origin = context.hit.point;
    child.ray.direction = direction;
}

} // namespace KUtils
