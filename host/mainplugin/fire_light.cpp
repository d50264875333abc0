#include "host/mainplugin/fire_light.h"

#include "host/mainplugin/bridge.h"
#include "max/lights/fire_lights_max.h"
#include "max/main_plugin/host_fire_light.h"
#include "maxsdk/core.h"

namespace MainPlugin {
namespace {

const Bridge* loadedBridge = nullptr;

class FireLight final : public HostFireLight {
public:
    ~FireLight() override
    {
        if (descriptor)
            descriptor->DeleteThis();
    }

    ObjLightDesc* CreateLightDesc(INode* node) override
    {
        if (!descriptor)
            descriptor = loadedBridge->createFireLightsBaseKraelMax(node, volumeShader);
        if (descriptor)
            descriptor->atmosphereShadows = true;
        return descriptor;
    }
};

} // namespace

void registerFireLightClass(const Bridge* bridge)
{
    loadedBridge = bridge;
    if (!bridge)
        return GetCOREInterface()->UnregisterPluginClass(SClass_ID::Light, HostFireLight::kClassId);
    GetCOREInterface()->RegisterPluginClass({.superClassId = SClass_ID::Light,
                                             .classId = HostFireLight::kClassId,
                                             .module = GetModuleHandleW(nullptr),
                                             .create = []() -> ReferenceTarget* { return new FireLight; }});
}

} // namespace MainPlugin
