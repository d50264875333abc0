// Integrating opacity alone, with or without an allowance for light that scatters on through the smoke.

#include "cdrutils/log.h"
#include "volume/atmos_ray.h"
#include "volume/fast_math.h"
#include "volume/scoped_restore.h"

#include <cmath>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using Illuminator = VolumeShader::Illuminator;

namespace {

/// Multiplies `transmittance` by the segment's. False when that falls below the volume's threshold.
bool absorb(VolumeSegment& segment, Illuminator& illuminator, float time, float strength, Color& transmittance)
{
    VolumeShader& volume = *segment.volume;
    Color own = kWhite;
    for (bool first = true; !segment.isFinished(); first = false) {
        if (!volume.shade(segment, illuminator, time, first))
            break;
        own *= (segment.opacity * strength).complement();
        if (own.maxComponent() < volume.params.stoptransp)
            return false;
    }
    transmittance *= own;
    return true;
}

/// Approximates multiple scattering by the light that gets through a slab of optical depth D and albedo a:
///
///     (1 - a) / (exp((1 - a) D) - a)
///
/// That is exp(-D) for black smoke, and tends to the 1 / (1 + D) of pure diffusion for white.
class ScatteringSlab {
public:
    /// A `boosted` ray starts in the smoke, where the light that comes back from behind the sample adds to it.
    ScatteringSlab(bool ownShadow, bool boosted) : ownShadow_(ownShadow), boosted_(boosted) {}

    /// Makes the slab thicker by one segment. False when that alone lets too little through.
    bool add(VolumeSegment& segment, Illuminator& illuminator, float time, float strength)
    {
        constexpr int kMaxSteps = 1000000;
        constexpr float kLeastReach = 1e-6f;
        VolumeShader& volume = *segment.volume;
        const VolumeShaderParams& params = volume.params;
        const float reach = KUtils::sqr(ownShadow_ ? params.transfown : params.transfext);
        const float depthScale = reach > kLeastReach ? 1.0f / reach : 0.0f;
        const Color limit = params.simpleColor.map([&](float a) { return reach * depthFor(params.stoptransp, a); });

        // Summing opacities, not their logarithms, lets more light into dense smoke; scenes are lit for that.
        Color depth = kBlack;
        Color albedo = kBlack;
        for (int step = 0; !segment.isFinished(); ++step) {
            if (step == kMaxSteps) {
                CDRUtils::logMessage("#::Shade - alpha cycle! pt:%f %f t:%f\n", illuminator.imageX, illuminator.imageY,
                                     segment.ray.t);
                break;
            }
            if (!volume.shade(segment, illuminator, time, step == 0, &albedo))
                break;
            scattering_ += albedo * segment.opacity * depthScale * strength;
            depth += segment.opacity * strength;
            if (depth.r > limit.r && depth.g > limit.g && depth.b > limit.b)
                return false;
        }
        depth_ += depth * depthScale;
        return true;
    }

    /// Above 1 for a boosted ray through thin smoke.
    Color transmittance() const
    {
        if (!(depth_.maxComponent() >= kNextToNothing))
            return kWhite;
        const auto channel = [&](int i) {
            return depth_[i] > 0.0f ? transmittanceAt(depth_[i], scattering_[i] / depth_[i]) : 1.0f;
        };
        return {channel(0), channel(1), channel(2)};
    }

private:
    /// Above this albedo the formula is too close to 0 / 0, and its limit stands in.
    static constexpr float kWhiteAlbedo = 0.99f;
    static constexpr float kNextToNothing = 1e-12f;
    static constexpr float kEndlessDepth = 1e22f;

    float gain(float albedo) const { return boosted_ ? albedo + 1.0f : 1.0f; }

    float transmittanceAt(float depth, float albedo) const
    {
        constexpr float kOpaqueAbsorption = 12.0f;
        if (albedo > kWhiteAlbedo)
            return gain(albedo) / (depth + 1.0f);
        const float absorption = depth * (1.0f - albedo);
        if (!(absorption < kOpaqueAbsorption))
            return 0.0f;
        return (1.0f - albedo) * gain(albedo) / (expApprox(absorption) - albedo);
    }

    /// The inverse of `transmittanceAt`.
    float depthFor(float transmittance, float albedo) const
    {
        if (!(transmittance >= kNextToNothing))
            return kEndlessDepth;
        if (albedo > kWhiteAlbedo)
            return gain(albedo) / transmittance - 1.0f;
        return std::log(((1.0f - albedo) * gain(albedo) + albedo * transmittance) / transmittance) / (1.0f - albedo);
    }

    const bool ownShadow_;
    const bool boosted_;
    Color depth_ = kBlack;
    Color scattering_ = kBlack; ///< The depth, weighted by albedo.
};

} // namespace

Color AtmosRay::ShadeAlpha(bool ownShadow)
{
    const ScopedRestore flags(illuminator_.flags, illuminator_.flags | ShadingFlag::ShadowRay);
    ScatteringSlab slab(ownShadow, startsInVolume_ && !ownShadow);
    Color transmittance = kWhite;

    for (VolumeSegment* segment = segments_; segment; segment = segment->next) {
        const VolumeShaderParams& params = segment->volume->params;
        const float strength = startsInVolume_ ? 1.0f : params.shad_strength;
        const bool scatters = params.noscatter == Scattering::ApproximateWithShadows ||
                              (params.noscatter == Scattering::Approximate && startsInVolume_);
        const bool letsLightThrough = scatters ? slab.add(*segment, illuminator_, time_, strength)
                                               : absorb(*segment, illuminator_, time_, strength, transmittance);
        if (!letsLightThrough)
            return kWhite;
    }
    return transmittanceOf(transmittance * slab.transmittance());
}
