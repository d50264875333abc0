/*
 * Makes the render instance that stands in for an atmospheric volume and has the running renderer
 * initialise it. The renderer is reached through a function looked up by name in its loaded
 * module, and a failure at any step gives null.
 */
#include "max/lights/fire_light_instance.h"

#include "krael/host.h"
#include "max/node_properties.h"
#include "max/render_queries.h"
#include "maxsdk/core.h"

#include <windows.h>

namespace {

bool initFireLightInstance(LightKraelInstanceMax& instance, INode* node)
{
    // This finds the module only if the process has already loaded it, and adds no reference to
    // it.
    const HMODULE host = GetModuleHandleW(ToMSTR(KUtils::kHostModuleName).data());
    void* entry = host ? reinterpret_cast<void*>(GetProcAddress(host, KUtils::kGetRenderGlobalContext2Name)) : nullptr;
    KUtils::KraelRenderer* renderer =
        entry ? reinterpret_cast<decltype(&KUtils::getRenderGlobalContext2)>(entry)() : nullptr;
    if (!renderer)
        return false;

    instance.name = "CindraFX";
    renderer->initRenderInstance(instance, node);
    return true;
}

} // namespace

std::unique_ptr<LightKraelInstanceMax> createFireLightInstance(INode* node, bool enabled)
{
    // The renderer check precedes the lookup, since the module can be loaded while another
    // renderer is at work.
    if (!enabled || !isKraelCurrentRenderer() || !isNodeRendered(node))
        return nullptr;
    std::unique_ptr<LightKraelInstanceMax> instance(new LightKraelInstanceMax);
    return instance && initFireLightInstance(*instance, node) ? std::move(instance) : nullptr;
}
