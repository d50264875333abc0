/*
 * Turns a job into the settings, camera and frame data that plug-ins read through the one core. A
 * render must lie between begin and end: begin sets the scene, these pointers and the control
 * thread's contexts, and end clears them again. getInterface offers the element list and the
 * instancing interface only while there is something behind them, and otherwise asks the base
 * class.
 */
#include "host/renderer/render_core.h"

#include "host/renderer/progress.h"
#include "krael/render_object.h"
#include "max/conversions.h"
#include "maxsdk/core.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace Krender {

using KUtils::Vector;

namespace {

KUtils::RenderSettings settingsFor(const RenderJob& job)
{
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one.
    return {.threadCount = job.threads > 0 ? job.threads : std::max(int(std::thread::hardware_concurrency()), 1),
            .maxTransparencyLevels = job.maxTransparencyLevels,
            .progress = &RenderProgress::instance(),
            .motionBlur = job.motionBlur,
            .motionBlurDuration = job.shutterDuration,
            .motionBlurCenter = job.shutterCenter,
            .shadows = job.shadows,
            .globalIllumination = job.giBounces > 0};
}

KUtils::CameraSettings cameraFor(const RenderJob& job)
{
    const Camera& camera = job.camera;
    const Vector back = normalize(camera.position - camera.lookAt);
    const Vector level = cross(Vector(0.0f, 0.0f, 1.0f), back);
    // Looking straight up or down makes the first cross product vanish, so the y axis takes the
    // place of z.
    const Vector right = normalize(level.length() > 1e-6f ? level : cross(Vector(0.0f, 1.0f, 0.0f), back));

    KUtils::CameraSettings settings{.cameraToWorld = {{{right, cross(back, right), back}}, camera.position},
                                    .fieldOfView = camera.fieldOfView * KUtils::kPi / 180.0f,
                                    .imageWidth = job.width,
                                    .imageHeight = job.height};
    if (camera.orthoWidth > 0.0f) {
        settings.kind = KUtils::CameraKind::Parallel;
        // Makes the view as wide as orthoWidth at the focus distance: a width of 200 at 90 degrees
        // gives 200 / (2 * 1) = 100.
        settings.focusDistance = camera.orthoWidth / (2.0f * std::tan(settings.fieldOfView / 2.0f));
    }
    return settings;
}

KUtils::FrameData frameFor(const RenderJob& job)
{
    // Shutter values count in frames from the job's time: centre 0 and duration 0.5 open it a
    // quarter frame before and close it a quarter after.
    const auto ticksAt = [&](double frames) { return job.time + frames * GetTicksPerFrame(); };
    return {.shutterOpen = ticksAt(job.shutterCenter - job.shutterDuration / 2.0),
            .shutterClose = ticksAt(job.shutterCenter + job.shutterDuration / 2.0),
            .camera = cameraFor(job)};
}

} // namespace

RenderCore& RenderCore::instance()
{
    static RenderCore core;
    return core;
}

void RenderCore::begin(FrameScene& scene)
{
    scene_ = &scene;
    settings = &(settings_ = settingsFor(scene.job));
    frame = &(frame_ = frameFor(scene.job));
    controlThread_.emplace(*this, scene, 0);
}

void RenderCore::end()
{
    // Destroys the control thread's contexts, so lent ones must be back by now.
    controlThread_.reset();
    setCurrentCopy(nullptr);
    frame = nullptr;
    settings = nullptr;
    scene_ = nullptr;
}

PluginInterface* RenderCore::getInterface(InterfaceID id)
{
    if (id == KUtils::RenderElementList::kID && scene_ && !scene_->job.elements.empty())
        return &scene_->elements;
    if (id == instancing_.getInterfaceID() && instancing_.transform)
        return &instancing_;
    return KraelCore::getInterface(id);
}

// The contexts lent here come from a pool without a lock, meant for the control thread alone. Null
// outside begin and end.
KUtils::KraelContext* RenderCore::lendContext()
{
    return controlThread_ ? &controlThread_->newContext() : nullptr;
}

void RenderCore::initRenderInstance(KUtils::KRenderInstance& instance, INode* node)
{
    instance.init(nullptr, node, this, node ? node->GetRenderID() : 0);
}

// Needs a transform, which getInterface checks before it offers this interface. The time is
// ignored, so a copy stands still during the shutter.
KUtils::Transform RenderCore::Instancing::getInstanceTransform(float) const
{
    return toTransform(*transform);
}

} // namespace Krender
