/*
 * Computes the light on a point or sphere when a ray first asks for it, and keeps it for later
 * rays on other threads. A point's colour goes into a block under a lock, and its index is
 * published last, so that find can read without one. A sphere has an entry with its own spin lock,
 * which holds either prepass or render light and is released while lightSphere works. Random
 * numbers are seeded from the particle, not from the ray. Both caches must be reset to the
 * particle count before they are asked.
 */
#include "shaders/particles/light_caches.h"

#include "cdrutils/hash.h"
#include "kutils/seeds.h"
#include "volume/light_cache.h"
#include "volume/scoped_restore.h"

#include <cmath>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::Vector;
using Illuminator = VolumeShader::Illuminator;

namespace {

class ScopedSpinLock {
public:
    explicit ScopedSpinLock(bool& locked) : locked_(locked)
    {
        while (locked_.exchange(true, std::memory_order_acquire))
            Sleep(0);
    }
    ScopedSpinLock(const ScopedSpinLock&) = delete;
    ScopedSpinLock& operator=(const ScopedSpinLock&) = delete;
    ~ScopedSpinLock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic_ref<bool> locked_;
};

/// Gives lighting the particle's own random numbers, so that it does not matter which ray or thread asks first.
class ScopedParticleLighting {
public:
    ScopedParticleLighting(Illuminator& illuminator, uint32_t seed, bool forCache)
        : flags_(illuminator.flags, illuminator.flags | ShadingFlag::FixedSampleIndex),
          sampleOffset_(illuminator.sampleOffset, KUtils::joinHighHalves(seed))
    {
        if (forCache)
            illuminator.flags.set(ShadingFlag::LightingCacheCell);
    }

private:
    ScopedRestore<ShadingFlags> flags_;
    ScopedRestore<uint32_t> sampleOffset_;
};

Color lightPoint(const Vector& position, Illuminator& illuminator, float subred)
{
    constexpr float kLeastEffort = 0.01f;
    constexpr float kLowEffort = 0.1f; // The renderer may cut off lights that weigh so little.

    uint32_t hash = 0;
    CDRUtils::hashBytes(hash, &position, sizeof position, true);
    const ScopedParticleLighting lighting(illuminator, KUtils::nextSeed(hash), true);

    // The effort is passed as the weight and divided out again, so the light keeps its brightness:
    // a subred of 0.75 asks with 0.25 and divides by 0.25. The lower bound keeps the divisor from
    // reaching zero.
    const float effort = KUtils::clampSafe(1.0f - subred, kLeastEffort, 1.0f);
    const Color light = illuminator.computeLighting(position, Color(effort)) / effort;
    // Black at low effort may only mean that lights were cut off, so full weight decides: a subred
    // of 0.95 leaves 0.05 and can ask twice.
    return effort < kLowEffort && light.sum() == 0.0f ? illuminator.computeLighting(position, KUtils::kWhite) : light;
}

/// `samples` may be null.
Color lightSphere(const SphereLightCache::Request& request, Illuminator& illuminator, const VolumeShaderParams& params,
                  LightSampleList* samples)
{
    constexpr Vector kRetryOffset(0.001f);

    const auto index = uint32_t(request.sphere);
    const ScopedParticleLighting lighting(illuminator, KUtils::seedFromId(index * index), request.useCache);

    const float effort = request.useCache ? lightCacheCellWeight(params) : 1.0f;
    const float gain = request.useCache && params.noscatter != Scattering::RayTraced ? params.difmul : 1.0f;
    const Color light = illuminator.computeLighting(request.center, request.diffuse * effort, samples) / effort * gain;
    if (light.sum() != 0.0f)
        return light;

    // A centre that lies exactly on some surface is shadowed by it.
    if (samples)
        samples->truncate(0);
    return illuminator.computeLighting(request.center + kRetryOffset, request.diffuse, samples);
}

} // namespace

bool PointLightCache::reset(int pointCount)
{
    clear();
    return entryOfPoint_.setExactSize(pointCount, kNoEntry) && blocks_.setExactSize(pointCount / kBlockSize + 1);
}

void PointLightCache::clear()
{
    entryOfPoint_.clear();
    blocks_.clear();
    entryCount_ = 0;
}

Color PointLightCache::fillPointLightCache(int point, const Vector& position, Illuminator& illuminator, float subred)
{
    const Color light = lightPoint(position, illuminator, subred);
    if (point >= 0)
        store(point, light);
    return light;
}

void PointLightCache::store(int point, const Color& light)
{
    const KUtils::ScopedCriticalSection lock(storeLock_);
    // Another thread may have lit the point since the caller looked. Skipping it keeps at most one
    // entry per point, so the blocks sized in reset suffice.
    if (find(point))
        return;
    CDRUtils::HeapArray<Color>& block = blocks_[entryCount_ / kBlockSize];
    if (!block && !CDRUtils::newArray(block, kBlockSize))
        return;
    block[entryCount_ % kBlockSize] = light;
    // The colour must be written before this release store, which find's acquire load pairs with.
    // Entry 1500 lies in block 1 at place 476.
    std::atomic_ref(entryOfPoint_[point]).store(entryCount_++, std::memory_order_release);
}

void Highlight::add(const LightSampleList& samples, float weight)
{
    count_ += samples.count();
    for (const VolumeShader::LightSample& sample : samples) {
        const float cosine = dot(normalizeOrZero(sample.direction), reflected_);
        // The exponent is minus the squared sine over the squared width: a squared cosine of 0.75
        // and width 0.5 give exp(-1), about 0.37. The min stops a cosine rounded above 1 from
        // brightening the glint.
        if (cosine > 0.0f)
            sum_ += sample.color * (weight * std::exp(std::min(cosine * cosine - 1.0f, 0.0f) / widthSqr_));
    }
}

bool SphereLightCache::reset(int sphereCount)
{
    clear();
    return entries_.setExactSize(sphereCount);
}

Color SphereLightCache::shadeSphereLightCache(const Request& request, Illuminator& illuminator,
                                              const VolumeShaderParams& params)
{
    // A ray of zero weight can still fill the cache, but gets black and leaves the highlight
    // alone.
    const auto contribute = [&, counts = !illuminator.isRayWeightZero()](const Color& light,
                                                                         const LightSampleList& samples) {
        if (counts && request.highlight)
            request.highlight->add(samples, request.weight);
        return counts ? light * request.weight : kBlack;
    };

    const Filled wanted = illuminator.flags.has(ShadingFlag::PrepassRay) ? Filled::ForPrepass : Filled::ForRender;
    Entry& entry = entries_[request.sphere];
    if (request.useCache) {
        // Held through contribute, which reads the samples in place.
        const ScopedSpinLock lock(entry.locked);
        if (entry.filled == wanted)
            return contribute(entry.light, entry.samples);
    }

    LightSampleList samples;
    // The cache wants samples even when this ray has no highlight, since a later ray may.
    const bool needsSamples = request.useCache || request.highlight;
    const Color light = lightSphere(request, illuminator, params, needsSamples ? &samples : nullptr);
    if (request.useCache) {
        const ScopedSpinLock lock(entry.locked);
        if (std::exchange(entry.filled, wanted) != wanted)
            entry.light = light;
        if (!entry.sampled.has(wanted) && entry.samples.append(samples))
            entry.sampled.set(wanted);
    }
    return contribute(light, samples);
}
