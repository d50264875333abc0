// What the illuminator knows of its ray and of the camera.

#include "shaders/illuminator_krael.h"

#include <cmath>

using KUtils::Color;
using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::Vector;

namespace {

// Sorts a ray into the shading core's categories from its depth, mode and flags alone, so init can
// call it before any volume is set. OwnVolume is not among the flags it sets; setVolume adds that
// one later.
ShadingFlags shadingFlagsOf(const KUtils::RayState& ray)
{
    // An Estimate ray counts as indirect even at depth 0. It then gets IndirectRay and
    // BypassLightCache, but not SecondaryRay.
    const bool indirect = ray.depth != 0 || ray.mode == KUtils::RayMode::Estimate;
    const bool caustics = ray.flags.has(RayFlag::Photon);

    ShadingFlags flags;
    flags.set(ShadingFlag::BypassLightCache, indirect || caustics);
    flags.set(ShadingFlag::SecondaryRay, ray.depth != 0);
    flags.set(ShadingFlag::CausticsRay, caustics);
    flags.set(ShadingFlag::IndirectRay, indirect);
    flags.set(ShadingFlag::PrepassRay, ray.flags.has(RayFlag::Gathered));
    flags.set(ShadingFlag::CoarseRay, ray.flags.has(RayFlag::Blurry));
    flags.set(ShadingFlag::ShadowRay, ray.flags.has(RayFlag::Shadow));
    return flags;
}

// Null when the illuminator is unbound or the core has no frame. The callers then return with
// their output argument untouched, so it must hold usable defaults beforehand.
const KUtils::CameraSettings* cameraOf(const KraelContext* context)
{
    return context && context->core->frame ? &context->core->frame->camera : nullptr;
}

// Evaluates the medium as if the ray ended at `distance`. It works on a duplicate because
// attenuate reads and writes the context, and the caller still needs its own hit distance and
// transmittance. Starting from white makes the result the medium's share alone.
Color transmittanceAt(KraelContext& context, const KUtils::KraelMedium& medium, float distance)
{
    const KUtils::ScopedContext partial(context.duplicate());
    partial->mediumTransmittance = KUtils::kWhite;
    partial->hit.distance = distance;
    partial->hit.point = context.ray.at(distance);
    medium.attenuate(*partial);
    return partial->mediumTransmittance;
}

} // namespace

void VolumeShaderKrael::IlluminatorKrael::init(KraelContext& context, bool keepContext)
{
    releaseContext();
    context_ = &context;
    keepContext_ = keepContext;
    latestLight_ = LightSource::None;
    gatheredLightSelect_.restart(context.getThreadData().lightingResultsAllocator);

    // Replaces the whole flag set, including OwnVolume, so setVolume has to be called after init.
    flags = shadingFlagsOf(context.ray);
    rayTypeBits = rayTypeBitsOf(context.ray);
    renderElementMask = {};
    imageX = context.imageX;
    imageY = context.imageY;
    threadIndex = context.getThreadData().threadIndex;
    velocityScale = 1.0f;
}

// OwnVolume compares the shader with the object that the ray started from, which needs a bound
// context. Forgetting the latest light keeps the light of one volume from being credited to the
// next.
void VolumeShaderKrael::IlluminatorKrael::setVolume(VolumeShader* shader)
{
    volume = shader;
    latestLight_ = LightSource::None;
    flags.set(ShadingFlag::OwnVolume, shader && context_ && context_->ray.startObject == shader);
}

void VolumeShaderKrael::IlluminatorKrael::getRayTypeFlags(bool& causticsRay, bool& reflectedOrRefracted)
{
    if (!context_)
        return;
    causticsRay = context_->ray.flags.has(RayFlag::Photon);
    reflectedOrRefracted = context_->ray.flags.hasAny({RayFlag::Reflection, RayFlag::Refraction});
}

bool VolumeShaderKrael::IlluminatorKrael::isRayWeightZero()
{
    constexpr float kLeastWeight = 1e-6f;
    return context_ && context_->ray.weight.sum() < kLeastWeight;
}

void VolumeShaderKrael::IlluminatorKrael::getCameraParams(CameraParams& cameraParams)
{
    const KUtils::CameraSettings* settings = cameraOf(context_);
    if (!settings)
        return;

    cameraParams = {.valid = true, .transform = settings->cameraToWorld};
    // This flip stays in the copy. getRayDifferentials reads the unflipped settings, but uses just
    // the first two axes, so both agree.
    cameraParams.transform.m[2] = -cameraParams.transform.m[2];
    const auto width = float(settings->imageWidth);
    if (settings->kind == KUtils::CameraKind::Parallel) {
        // The width of the view divided by the pixels across it. A field of view of 90 degrees,
        // focus distance 10, zoom 1 and 1000 pixels give 1 * 2 * 10 / 1000 = 0.02 for every pixel,
        // whatever the depth.
        cameraParams.pixelSize =
            std::tan(settings->fieldOfView / 2.0f) * 2.0f * settings->focusDistance * settings->zoom / width;
    } else {
        cameraParams.pixelAngle = settings->fieldOfView / width;
    }
}

void VolumeShaderKrael::IlluminatorKrael::getRayDifferentials(RayDifferentials& differentials)
{
    constexpr float kRelativeTolerance = 1e-4f;
    const KUtils::CameraSettings* settings = cameraOf(context_);
    if (!settings || settings->kind == KUtils::CameraKind::Parallel)
        return;

    const KUtils::RayState& ray = context_->ray;
    const Vector fromCamera = ray.origin - settings->cameraToWorld.offset;
    const float distance = fromCamera.length();
    // Keeps the division below from being by zero. The tolerance scales with the coordinates, as
    // their rounding does: at 1000 from the world's origin, anything within 0.1 counts as the
    // camera.
    const bool startsAtCamera = distance <= kRelativeTolerance * ray.origin.length();
    const float cosine = startsAtCamera ? 1.0f : dot(fromCamera, ray.direction) / distance;
    const float pixelAngle = settings->fieldOfView / float(settings->imageWidth);

    const KUtils::Matrix& axes = settings->cameraToWorld.m;
    differentials = {.originDx = axes[0] * (distance * pixelAngle),
                     .originDy = axes[1] * (distance * pixelAngle),
                     .directionDx = axes[0] * (cosine * pixelAngle),
                     .directionDy = axes[1] * (cosine * pixelAngle)};
}

// The renderer dims the whole ray by the medium's transmittance to the hit. This gives a sample back the part of
// that which lies behind it.
void VolumeShaderKrael::IlluminatorKrael::applyMediumAttenuation(Color& color, const VolumeSegment& segment)
{
    const KUtils::KraelMedium* medium = context_ ? context_->media.innermost() : nullptr;
    if (!medium || !context_->ray.isCameraRay() || !(context_->hit.distance > 0.0f))
        return;

    constexpr float kClear = 0.9999f;
    constexpr float kOpaque = 1e-17f;
    constexpr float kOpaqueStandIn = 1e-18f; // Unlike 0, it can be divided out again.
    Color& toHit = context_->mediumTransmittance;
    // Assumes a medium that dims evenly along the ray. With 0.25 left at the hit and a sample
    // halfway, the exponent is -0.5 and the factor 2; the renderer's 0.25 then makes it 0.5, the
    // root of 0.25.
    const float exponent = segment.ray.t / context_->hit.distance - 1.0f;
    // The even-dimming formula fails once nothing measurable is left at the hit, so the medium is
    // evaluated up to the sample itself. That costs a second context, hence just for opaque
    // channels.
    const Color toSample =
        toHit.minComponent() < kOpaque ? transmittanceAt(*context_, *medium, segment.ray.t) : KUtils::kWhite;

    for (int channel = 0; channel < 3; ++channel) {
        if (toHit[channel] < kOpaque) {
            toHit[channel] = kOpaqueStandIn;
            color[channel] *= toSample[channel] / kOpaqueStandIn;
        } else if (toHit[channel] <= kClear) {
            color[channel] *= std::pow(toHit[channel], exponent);
        }
    }
}
