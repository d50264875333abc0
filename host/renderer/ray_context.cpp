// The life of contexts.

#include "host/renderer/ray_context.h"

#include "krael/shade_instance.h"
#include "kutils/shade_data.h"
#include "max/conversions.h"

#include <algorithm>
#include <utility>

namespace Krender {

using KUtils::KraelContext;
using KUtils::RayFlag;

RenderThread::RenderThread(KUtils::KraelCore& core, const FrameScene& scene, int index)
    : core_(core), scene_(scene), data_{index, &lightingResultsAllocator()}, channels_(scene.elements)
{}

// Takes the context released last, or makes one when none is free. A recycled context still holds
// its previous values, so what must start fresh is reset here; the ray, the sample and the image
// position are left for the caller to set.
RayContext& RenderThread::newContext()
{
    // The pointers in contexts_ own the contexts, so their addresses hold when the vector grows.
    RayContext& context =
        free_ ? *std::exchange(free_, free_->nextFree_) : *contexts_.emplace_back(std::make_unique<RayContext>(*this));
    context.parent = nullptr;
    context.tableIndex = 0;
    context.rayId = newRayId();
    context.media.count = 0;
    context.mediumTransmittance = context.lightSelectMultiplier = KUtils::kWhite;
    context.setHit({}, KUtils::HitKind::Surface);
    context.renderInstance = nullptr;
    context.result = {};
    context.channels = context.matteChannels = nullptr;
    context.channelProvider = &channels_;
    context.lightSelect.clear();
    context.lightSelect.wanted = context.receivedLightSelects = 0;
    context.elementSums = {};
    return context;
}

// Sets what stays the same through all uses of the context; newContext resets the rest.
RayContext::RayContext(RenderThread& thread) : thread_(thread), scene_(thread.scene_)
{
    core = &thread.core_;
    threadData = &thread.data_;
    lightSelect.restart(threadData->lightingResultsAllocator);
}

// The free list has no lock, so a context must be released on its own thread, and only once: a
// second release would link it to itself. The next newContext may hand it out again at once.
void RayContext::release()
{
    nextFree_ = std::exchange(thread_.free_, this);
}

// The child inherits the ray, table index, image position and media. It gets no channels, so
// setElement does nothing for it until somebody provides them.
RayContext& RayContext::newChild()
{
    RayContext& child = thread_.newContext();
    child.parent = this;
    child.tableIndex = tableIndex;
    child.ray = ray;
    child.ray.marker = {};
    child.imageX = imageX;
    child.imageY = imageY;
    // newContext has already left the child's list empty, so an empty one need not be copied.
    if (media.count > 0)
        child.media = media;
    return child;
}

KraelContext& RayContext::spawn(const KUtils::Color& weight, KUtils::RayFlags flags)
{
    RayContext& child = newChild();
    // The draw count rises before the sample is hashed, so that siblings get paths of their own.
    ++sample.draws;
    child.sample = {.index = sample.index, .path = hashOf(sample, 1)};

    KUtils::RayState& spawned = child.ray;
    // Replaces only the span of the copied ray; weight, level, depth and flags carry on from the
    // parent. The parent's direction is a default that callers such as sampleLight overwrite.
    static_cast<KUtils::RaySpan&>(spawned) = {hit.point, ray.direction};
    spawned.startObject = hit.object;
    spawned.light = nullptr;
    // Weights multiply along the path: a parent at 0.5 that spawns with 0.5 gives 0.25.
    spawned.weight *= weight;
    ++spawned.level;
    // The flag test counts as 0 or 1. getIrradiance compares this depth with the bounce limit.
    spawned.depth += flags.has(RayFlag::GI);

    // These two tell of the last bounce only; the others of the whole path.
    if (flags.hasAny({RayFlag::Reflection, RayFlag::Refraction, RayFlag::Shadow, RayFlag::GI}))
        spawned.flags.clear({RayFlag::Reflection, RayFlag::Refraction});
    // Must follow the clearing, or a reflected ray would lose its own flag.
    spawned.flags.set(flags);
    return child;
}

// Unlike a spawned child, the copy keeps the hit and the sample, so it can shade the same point
// from the same random state.
KraelContext& RayContext::duplicate()
{
    RayContext& child = newChild();
    child.sample = sample;
    child.setHit(hit, hitKind);
    child.renderInstance = renderInstance;
    child.lightSelect.wanted = lightSelect.wanted;

    // A shader may set the copy's level back; its rays must not take the places of those that are still under way.
    child.tableIndex = std::min(tableIndex + 1, KUtils::kRayTableCount - 1);
    return child;
}

void RayContext::setElement(KUtils::RenderElementType type, const KUtils::Color& value)
{
    if (channels)
        channels->setAlias(int(type), value);
}

void RayContext::writeSurfaceElements()
{
    setElement(KUtils::RenderElementType::Normals,
               KUtils::Color(hit.normal.x, hit.normal.y, hit.normal.z) * result.alpha);

    // Smoke writes its own velocity; surfaces and particles wait to be asked.
    const auto* object = findInterface<KUtils::ObjectShadeInstance>(hit.shadeInstance);
    const KUtils::CameraSettings& camera = core->frame->camera;
    if (object && scene_.elements.isBlank(*this, KUtils::RenderElementType::Velocity)) {
        // A parallel view does not shrink with distance, so the focus distance, from which its
        // scale follows, replaces the hit's.
        const float distance = camera.kind == KUtils::CameraKind::Parallel ? camera.focusDistance : hit.distance;
        // The size of a pixel at the hit: at distance 100, with a field of view of 0.8 and 800
        // pixels, it is 0.1, so a motion of 0.5 counts as 5 pixels.
        const float pixelSize = distance * camera.fieldOfView / float(camera.imageWidth);
        // The camera's axes are orthonormal, so the transpose is the inverse and turns the
        // velocity into camera space.
        const KUtils::Vector motion = transpose(camera.cameraToWorld.m) * object->getHitVelocity(*this) / pixelSize;
        const KUtils::Color coverage = hitKind == KUtils::HitKind::Surface ? KUtils::kWhite : result.alpha;
        setElement(KUtils::RenderElementType::Velocity, KUtils::Color(motion.x, -motion.y, 0.0f) * coverage);
    }
}

HitShadeContext::HitShadeContext(RayContext& context)
    : KraelShadeContext(context), time_(context.job().time), lights_(context.scene().pluginLights)
{
    nLights = int(lights_.size());
    if (context.ray.flags.has(RayFlag::Shadow)) {
        mode = ShadeMode::Shadow;
        // The cast is unchecked, so ray.light must hold a LightDesc or null. spawn leaves it null.
        SetAtmosSkipLight(static_cast<LightDesc*>(const_cast<void*>(context.ray.light)));
    }
}

Point3 HitShadeContext::P()
{
    const KraelContext& context = getKraelContext();
    const auto* surface = findInterface<KUtils::ReferencedSurface>(context.hit.shadeInstance);
    return toPoint3(surface ? surface->getSurfacePoint(context) : context.hit.point);
}

// Falls back to P when the shade instance knows no object space.
Point3 HitShadeContext::PObj()
{
    const KraelContext& context = getKraelContext();
    const auto* object = findInterface<KUtils::ObjectShadeInstance>(context.hit.shadeInstance);
    return object ? toPoint3(object->getObjectPoint(context)) : P();
}

Point3 HitShadeContext::UVW(int)
{
    const KraelContext& context = getKraelContext();
    // The lookup only tests the kind of shade data; the coordinates come from its base class,
    // whatever the channel. Other hits use their object-space point.
    if (findInterface<KUtils::DefaultKraelShadeData>(context.hit.shadeData))
        return toPoint3(static_cast<KUtils::ShadeDataBase*>(context.hit.shadeData)->getTextureCoordinates(context));
    return PObj();
}

Point3 HitShadeContext::Normal()
{
    return toPoint3(getKraelContext().hit.normal);
}

Point3 HitShadeContext::V()
{
    return toPoint3(getKraelContext().ray.direction);
}

} // namespace Krender
