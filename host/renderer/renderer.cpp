/*
 * Runs one render job from start to finish. `render` connects the monitor, then `renderFrame`
 * checks the job, makes this renderer current, starts the core on a new scene, lets the driver
 * fill that scene and samples the image. Scope guards and destructors release the monitor, core
 * and driver, so an exception unwinds them in the same order as success. A `std::exception`
 * becomes a message and the status `Failed`.
 */
#include "host/renderer/renderer.h"

#include "host/renderer/image_sampler.h"
#include "host/renderer/progress.h"
#include "host/renderer/scene_driver.h"
#include "kutils/scope_exit.h"
#include "maxsdk/core.h"

#include <stdexcept>

namespace Krender {

namespace {

class SceneRenderer final : public Renderer {
public:
    Class_ID ClassID() override { return KUtils::kRendererClassId; }
};

void validate(const RenderJob& job)
{
    if (job.width < 1 || job.height < 1 || job.samples < 1)
        throw std::invalid_argument("the image needs at least one pixel and one sample");
    if (job.elements.size() > KUtils::kMaxLightSelects)
        throw std::invalid_argument("there are more than 64 render elements");
    // Equal points give a zero vector, whose normalisation is not finite. A NaN coordinate is
    // caught here as well.
    if (!normalize(job.camera.lookAt - job.camera.position).isFinite())
        throw std::invalid_argument("the camera looks at its own position");
}

bool renderFrame(const RenderJob& job, FrameBuffer& frameBuffer)
{
    validate(job);
    installRenderer();

    FrameScene scene(job);
    RenderCore& core = RenderCore::instance();
    core.begin(scene);
    // Declared before the driver so that it runs after the driver's destructor, which still passes
    // the core to plug-ins.
    const KUtils::ScopeExit endCore([&] { core.end(); });

    SceneDriver driver(core, scene);
    driver.begin();
    return sampleImage(core, scene, frameBuffer);
}

} // namespace

void installRenderer()
{
    Interface& max = *GetCOREInterface();
    max.RegisterPluginClass({.superClassId = SClass_ID::Renderer,
                             .classId = KUtils::kRendererClassId,
                             .module = GetModuleHandleW(ToMSTR(KUtils::kHostModuleName).data()),
                             .create = []() -> ReferenceTarget* { return new SceneRenderer; }});
    if (!max.GetCurrentRenderer() || max.GetCurrentRenderer()->ClassID() != KUtils::kRendererClassId)
        max.AssignCurrentRenderer(new SceneRenderer);
}

RenderStatus render(const RenderJob& job, FrameBuffer& frameBuffer, RenderMonitor& monitor)
{
    RenderProgress& progress = RenderProgress::instance();
    progress.attach(monitor);
    // Runs after the catch block has finished, so the error text still reaches the monitor.
    const KUtils::ScopeExit detach([&] { progress.detach(); });

    try {
        if (renderFrame(job, frameBuffer))
            return progress.isAborted() ? RenderStatus::Aborted : RenderStatus::Finished;
    } catch (const std::exception& error) {
        progress.printError("%s", error.what());
    }
    return RenderStatus::Failed;
}

void abortRender()
{
    RenderProgress::requestAbort();
}

} // namespace Krender
