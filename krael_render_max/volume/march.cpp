// The inner loop of a render: stepping a segment from one visible sample to the next.

#include "volume/fast_math.h"
#include "volume/illuminator.h"
#include "volume/volume_shader.h"

#include <cmath>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::Vector;

namespace {

/// The opacity of a step that is `fade` times as dense. What was fully opaque stays so.
Color faded(const Color& opacity, float fade)
{
    return fade < 1.0f ? powPerChannel(opacity.complement(), fade).complement() : opacity;
}

float inverseOrZero(float opacity)
{
    return opacity > 1e-6f ? 1.0f / opacity : 0.0f;
}

/// Whether a march can get anywhere with steps of this length. `VolumeSegment::init` gives broken rays none.
bool isUsableStep(float length)
{
    return length > 0.0f && length < std::numeric_limits<float>::infinity();
}

/// One call of `VolumeShader::shade`: tries candidate after candidate until one can be seen.
class Step {
public:
    Step(VolumeShader& volume, VolumeSegment& segment, VolumeShader::Illuminator& illuminator, float time,
         Color* albedo)
        : volume_(volume), params_(volume.params), segment_(segment), illuminator_(illuminator), time_(time),
          albedo_(volume.flags.has(VolumeFlag::Diffuse) ? albedo : nullptr)
    {
        // The ray advances by the set step along its fastest axis, so it meets every slice of cells equally often.
        const Vector& d = segment.ray.direction;
        const float cells = segment.wantsColour() ? params_.rendstep : params_.rendshadstep;
        distance_ = cells / std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
        length_ = distance_ * segment.directionLength * segment.lengthScale;
    }

    /// Draws the random numbers that last for the whole segment.
    void startSegment()
    {
        if (volume_.flags.has(VolumeFlag::Jitter))
            illuminator_.jitter = illuminator_.nextRandom();
        if (isAllOrNothing()) {
            segment_.march.threshold = illuminator_.nextRandom();
            segment_.march.transmittance = kWhite;
        }
    }

    bool take()
    {
        if (!isUsableStep(length_))
            segment_.flags.set(SegmentFlag::Finished);

        while (isUsableStep(length_) && advance()) {
            const Vector point = samplePoint();
            if (!isInTransparentCell(point) && evaluate(point))
                return true;
            if (volume_.flags.has(VolumeFlag::RayBending)) { // The ray turns at every step, visible or not.
                segment_.clearStep();
                return true;
            }
        }
        if (!volume_.flags.has(VolumeFlag::Atmospheric)) // The atmosphere's integrators do this themselves.
            segment_.clearStep();
        return false;
    }

private:
    bool hasFire(FireOpacityMode mode) const
    {
        return volume_.flags.has(VolumeFlag::Emission) && params_.fire_opacity_mode == mode;
    }

    /// Whether the segment is clear up to one sample, chosen at random by its opacity, and opaque there.
    bool isAllOrNothing() const
    {
        if (volume_.flags.has(VolumeFlag::ProbabilisticPrimary))
            return segment_.wantsColour() || !volume_.flags.has(VolumeFlag::LightCache);
        return volume_.flags.has(VolumeFlag::ProbabilisticBounces) &&
               illuminator_.flags.hasAny({ShadingFlag::IndirectRay, ShadingFlag::CoarseRay});
    }

    ChannelRequests neededChannels() const
    {
        ChannelRequests request = volume_.textureCoordsRequest();
        if (segment_.flags.has(SegmentFlag::Probabilistic)) {
            if (hasFire(FireOpacityMode::FullyVisible) || hasFire(FireOpacityMode::OwnOpacity))
                request.set(ChannelRequest::Emission);
        } else if (segment_.wantsColour()) {
            request.set(params_.channelUseMask);
        }

        const bool hasSmoke = volume_.flags.has(VolumeFlag::Diffuse) || hasFire(FireOpacityMode::SmokeOpacity);
        if (hasSmoke && !volume_.flags.has(VolumeFlag::TransparencyFromTexture))
            request.set(ChannelRequest::Transparency);
        if (albedo_)
            request.set(params_.channelUseMask | ChannelRequest::Diffuse);
        return request;
    }

    /// Rays that are not seen directly get by with a cheaper filter.
    Sampler sufficientSampler() const
    {
        const ShadingFlags ray = illuminator_.flags;
        if (ray.has(ShadingFlag::IndirectRay) || ray.has({ShadingFlag::CoarseRay, ShadingFlag::ShadowRay}))
            return Sampler::Nearest;
        return ray.has(ShadingFlag::ShadowRay) ? std::min(params_.sampler, Sampler::Trilinear) : params_.sampler;
    }

    /// Moves on by one step. The last one stops at the segment's end but counts in full, as renders always have.
    bool advance()
    {
        GridRay& ray = segment_.ray;
        ray.t = advanceDistance(ray.t, distance_);
        if (ray.t <= ray.tEnd)
            return true;
        if (segment_.isFinished())
            return false;
        ray.t = ray.tEnd;
        segment_.flags.set(SegmentFlag::Finished);
        return true;
    }

    Vector samplePoint() const
    {
        const GridRay& ray = segment_.ray;
        return ray.at(volume_.flags.has(VolumeFlag::Jitter) ? ray.t - distance_ * illuminator_.jitter : ray.t);
    }

    /// The map marks the cell at which the sampler's stencil is anchored: the nearest for the spline, else the lower.
    bool isInTransparentCell(const Vector& point) const
    {
        if (volume_.transparentCells.empty())
            return false;

        const bool centred = params_.sampler == Sampler::Spline;
        const Vector p = centred ? point + Vector(0.5f) : point;
        const CDRUtils::Vec3i& n = volume_.gridSize;
        const bool inGrid =
            p.x >= 0.0f && p.x < float(n.x) && p.y >= 0.0f && p.y < float(n.y) && p.z >= 0.0f && p.z < float(n.z);
        return inGrid && volume_.transparentCells.test(cellIndex(n, {int(p.x), int(p.y), int(p.z)}));
    }

    /// What is known about one candidate.
    struct Candidate {
        ChannelSample sample;
        Color opacity;
        float fade = 1.0f;
        bool fireOpacity = false; ///< The fire's own opacity has replaced the smoke's.
        bool glowOnly = false;    ///< It hides nothing, but fully visible fire may still shine from it.
    };

    /// Makes the point the segment's current step, if it can be seen.
    bool evaluate(const Vector& point)
    {
        Candidate candidate;
        volume_.sampleChannels(point, candidate.sample, neededChannels(), nullptr, time_, sufficientSampler());
        if (!findOpacity(candidate, point))
            return false;

        VolumeSegment::March& march = segment_.march;
        march.inverseOpacity = inverseOrZero(candidate.opacity.r);
        if (isAllOrNothing() && !stopsRay(candidate))
            return false;
        march.point = point;
        march.stepLength = length_;
        march.time = time_;
        return segment_.wantsColour() ? emitColour(candidate) : emitOpacity(candidate);
    }

    bool isNegligible(const Color& opacity) const { return opacity.maxComponent() <= length_ * params_.skiptransp; }

    /// False when the candidate is too thin to matter.
    bool findOpacity(Candidate& candidate, const Vector& point) const
    {
        Color opacity = volume_.getSmokeOpacity(candidate.sample, length_);
        if (!segment_.wantsColour())
            opacity *= params_.shadowOpacityScale;

        if (segment_.wantsColour() && hasFire(FireOpacityMode::OwnOpacity)) {
            // A random choice has to know about the fire now; otherwise `emitColour` asks.
            if (isAllOrNothing() || segment_.flags.has(SegmentFlag::Probabilistic))
                candidate.fireOpacity = volume_.getFireOpacity(candidate.sample, length_, opacity);
        } else if (isNegligible(opacity)) {
            if (!hasFire(FireOpacityMode::FullyVisible))
                return false;
            opacity = kBlack;
            candidate.glowOnly = true;
        }

        if (params_.borderFade > 0.0f) {
            candidate.fade = volume_.getBorderFade(point, time_);
            if (!candidate.glowOnly)
                opacity = faded(opacity, candidate.fade);
        }
        candidate.opacity = opacity.map([](float channel) { return channel > 1.0f ? 1.0f : channel; });
        return true;
    }

    /// The random choice of an all-or-nothing segment. The chosen candidate becomes opaque.
    bool stopsRay(Candidate& candidate)
    {
        VolumeSegment::March& march = segment_.march;
        if (hasFire(FireOpacityMode::FullyVisible)) {
            constexpr float kGlowChance = 0.001f; // Fire without smoke would never be chosen otherwise.
            candidate.opacity.r += kGlowChance;
            march.inverseOpacity = inverseOrZero(candidate.opacity.r);
        }
        march.transmittance *= transmittanceOf(candidate.opacity);
        if (march.transmittance.r > march.threshold)
            return false;
        candidate.opacity = kWhite;
        return true;
    }

    bool emitOpacity(const Candidate& candidate)
    {
        if (candidate.glowOnly)
            return false;
        segment_.opacity = candidate.opacity;
        if (albedo_)
            *albedo_ = volume_.getDiffuseColor(candidate.sample);
        return true;
    }

    bool emitColour(Candidate& candidate)
    {
        if (hasFire(FireOpacityMode::OwnOpacity) && !isAllOrNothing() && !applyFireOpacity(candidate))
            return false;
        if (hasFire(FireOpacityMode::FullyVisible) && !applyGlow(candidate))
            return false;

        segment_.opacity = candidate.opacity;
        segment_.march.fireOpacity = candidate.fireOpacity;
        if (!segment_.flags.has(SegmentFlag::Probabilistic))
            volume_.shadePoint(segment_, illuminator_, time_, isAllOrNothing(), candidate.fade, candidate.sample);

        // As geometry, the last hit must lie clearly before the surface that ends the ray.
        const VolumeFlags flags = volume_.flags;
        if (segment_.isFinished() && flags.has(VolumeFlag::Jitter) &&
            !flags.hasAny({VolumeFlag::RayBending, VolumeFlag::Atmospheric}))
            segment_.ray.t = std::min(segment_.ray.t, segment_.ray.tEnd - 0.02f * distance_);
        return true;
    }

    /// False when there is neither fire nor smoke to speak of.
    bool applyFireOpacity(Candidate& candidate) const
    {
        if (!volume_.hasFireOpacitySource())
            return true;
        if (!volume_.getFireOpacity(candidate.sample, length_, candidate.opacity))
            return !isNegligible(candidate.opacity);
        candidate.opacity = faded(candidate.opacity, candidate.fade);
        candidate.fireOpacity = true;
        return true;
    }

    /// Fully visible fire shines in proportion to the step's length. False when nothing is left to see.
    bool applyGlow(const Candidate& candidate)
    {
        Color glow = kBlack;
        if (!volume_.isEmissionReplacedByLights(illuminator_)) {
            glow = volume_.getEmission(candidate.sample, length_);
            if (isAllOrNothing())
                glow *= segment_.march.inverseOpacity;
            glow *= candidate.fade;
        }
        if (candidate.glowOnly && !(glow.sum() > params_.skiptransp))
            return false;
        segment_.colour = glow * length_;
        return true;
    }

    VolumeShader& volume_;
    const VolumeShaderParams& params_;
    VolumeSegment& segment_;
    VolumeShader::Illuminator& illuminator_;
    const float time_;
    Color* const albedo_;
    float distance_; ///< Along the ray.
    float length_;   ///< Optical, in cells.
};

} // namespace

bool VolumeShader::shade(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep, Color* albedo)
{
    Step step(*this, segment, illuminator, time, albedo);
    if (firstStep)
        step.startSegment();
    return step.take();
}

bool VolumeShader::shadeIsosurface(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep)
{
    segment.clearStep();
    const float fullStep = segment.wantsColour() ? params.rendstep : params.rendshadstep;
    if (!isUsableStep(fullStep * segment.lengthScale))
        return false;

    GridRay& ray = segment.ray;
    float& lastTransparent = segment.march.lastTransparent;
    float step = firstStep && flags.has(VolumeFlag::Jitter) ? fullStep * illuminator.jitter : fullStep;
    if (firstStep)
        lastTransparent = 0.0f;
    ray.t = advanceDistance(ray.t, step * segment.inverseDirectionLength);
    if (!(ray.t <= ray.tEnd))
        return false;
    if (!firstStep)
        ray.t = std::max(ray.t, lastTransparent);

    ChannelRequests request = textureCoordsRequest();
    request.set(params.channelUseMask, segment.wantsColour());
    if (!flags.has(VolumeFlag::TransparencyFromTexture))
        request.set(ChannelRequest::Transparency);
    const float lengthScale = segment.lengthScale * (segment.wantsColour() ? 1.0f : params.shadowOpacityScale);

    Color transmittance = kWhite;
    do {
        const Vector point = ray.at(ray.t);
        const float length = step * lengthScale;
        ChannelSample sample;
        sampleChannels(point, sample, request, nullptr, time);
        Color opacity = getSmokeOpacity(sample, length);
        if (opacity.maxComponent() > params.skiptransp * length)
            opacity = faded(opacity, getBorderFade(point, time));

        transmittance *= transmittanceOf(opacity);
        if (transmittance.minComponent() >= 1.0f - params.skiptransp)
            lastTransparent = std::max(lastTransparent, ray.t);
        if (transmittance.minComponent() <= illuminator.jitter) {
            segment.opacity = kWhite;
            if (segment.wantsColour())
                segment.colour = shadeOpaquePoint(point, sample, length, illuminator);
            return true;
        }
        step = fullStep;
        ray.t = advanceDistance(ray.t, step * segment.inverseDirectionLength);
    } while (ray.t < ray.tEnd);
    return false;
}
