// What plug-ins import from the renderer.

#include "host/renderer/progress.h"
#include "host/renderer/render_core.h"
#include "krael/host.h"

namespace KUtils {

KraelRenderer* getRenderGlobalContext()
{
    Krender::RenderCore& core = Krender::RenderCore::instance();
    return core.isRendering() ? &core : nullptr;
}

KraelRenderer* getRenderGlobalContext2()
{
    return getRenderGlobalContext();
}

ProgressCallback* getKraelProgressCallback()
{
    return &Krender::RenderProgress::instance();
}

bool getMoblurInterval(INode*, const KraelCore&, double&, double&)
{
    return false; // Every node follows the camera's shutter.
}

bool needsClearGeometry(const KraelCore&)
{
    return true; // Each render is one frame.
}

bool isProductionIPR(const RenderSettings& settings)
{
    return settings.interactive;
}

AssetManager& getKraelAssetManager()
{
    // There are no render servers, so every file is where the scene says.
    static struct LocalFiles final : AssetManager {
        const char* resolvePath(const char* path) override { return path; }
    } localFiles;
    return localFiles;
}

} // namespace KUtils
