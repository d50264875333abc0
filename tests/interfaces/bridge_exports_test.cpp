// What the main plug-in binds by name and hands over: the exports' signatures, the table of UI threads it shares, and
// the progress helper it calls by slot.

#include "cdrutils/window/ui_thread.h"
#include "max/exports/exports.h"
#include "max/progress_helper.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

using namespace Interfaces;

// Each export with the type that the main plug-in calls it through. Where the main plug-in passes one of its objects
// by address, a reference stands for the pointer.
#define EXPECT_EXPORT(name, ...) static_assert(std::is_same_v<decltype(&name), __VA_ARGS__>, #name)

EXPECT_EXPORT(cdrKraelPassGlobals, void (*)(HINSTANCE, HostGlobals*, FrameDataArray*, UIThreadRegistry*));
EXPECT_EXPORT(cdrKraelInitKraelSpecificGlobals, void (*)());
EXPECT_EXPORT(cdrKraelInitCacheIO, int (*)(int, const char*, const char*));
EXPECT_EXPORT(cdrKraelReleaseKraelSpecificGlobals, void (*)());
EXPECT_EXPORT(createVolumeShaderKraelMax, IVolumeShader3dsMax* (*)(INode*, SimulatorRenderData*));
EXPECT_EXPORT(deleteVolumeShaderKraelMax1, void (*)(IVolumeShader3dsMax*));
EXPECT_EXPORT(deleteVolumeShaderKraelMax2, void (*)(VolumeShader*));
EXPECT_EXPORT(createRenderSpecificData, VolumeShaderKraelObjectMax* (*)(HostSimulator*));
EXPECT_EXPORT(destroyRenderSpecificData, void (*)(HostSimulator*));
EXPECT_EXPORT(createParticleShaderKraelMax, IParticleShader3dsMax* (*)(INode*, void*, HostParticleShader*));
EXPECT_EXPORT(deleteParticleShaderKraelMax, void (*)(IParticleShader3dsMax*));
EXPECT_EXPORT(atmosParticleBuildPerFrameData, void (*)(HostParticleShader*, TimeValue));
EXPECT_EXPORT(createFireLightsBaseKraelMax, FireLightsKraelMax* (*)(INode*, VolumeShader*));
EXPECT_EXPORT(createOceanCameraForKrael, MesherCamera* (*)(INode*, Viewport*, TimeValue, HostOceanMesher*, bool, bool));
EXPECT_EXPORT(atmosVolumeShadeKrael,
              bool (*)(HostVolumeAtmospheric*, ShadeContext&, const Point3&, const Point3&, Color&, Color&));
EXPECT_EXPORT(acquireMotionBlurSettingsKrael, bool (*)(TimeValue, INode*, TimeValue&, TimeValue&, bool&));
EXPECT_EXPORT(checkKraelAssetPath, void (*)(CDRUtils::CdrString&));
EXPECT_EXPORT(getSimulatorTFormIncludingXFormKrael, void (*)(INode*, TimeValue, Matrix3*));
EXPECT_EXPORT(getKraelMotionBlurTime, void (*)(ShadeContext*, float&));
EXPECT_EXPORT(getKraelThreadIndex, void (*)(ShadeContext*, int&));
EXPECT_EXPORT(getKraelProgressHelper, RenderProgressHelper* (*)());
EXPECT_EXPORT(isKraelDRServer, bool (*)());
EXPECT_EXPORT(setVolumeInstanceTreeMaxTransp, void (*)(HostSimulator*));
static_assert(sizeof(TimeValue) == 4);

constexpr NaturalField kUIThreadRegistryFields[] = {
    field<uint32_t>("mainIds", 2),
    field<uint32_t>("furtherIds", 10),
    field<int32_t>("furtherIdCount"),
};
INTERFACE_FIELD(UIThreadRegistry, naturalLayout(kUIThreadRegistryFields).fields, mainIds);
INTERFACE_FIELD(UIThreadRegistry, naturalLayout(kUIThreadRegistryFields).fields, furtherIds);
INTERFACE_FIELD(UIThreadRegistry, naturalLayout(kUIThreadRegistryFields).fields, furtherIdCount);
static_assert(sizeof(UIThreadRegistry) == naturalLayout(kUIThreadRegistryFields).size);

// The helper has no virtual destructor, so its operations start at the first slot.
TEST(BridgeExportsContract, DeclaresTheProgressHelperInTheMainPluginsSlotOrder)
{
    EXPECT_EQ(compilerSlotOf(&RenderProgressHelper::isAborted), 0);
    EXPECT_EQ(compilerSlotOf(&RenderProgressHelper::abort), 1);
    EXPECT_EQ(compilerSlotOf(&RenderProgressHelper::showMessage), 2);
    EXPECT_EQ(hostTableLength<RenderProgressHelper>(-1), 3);
    static_assert(!std::has_virtual_destructor_v<RenderProgressHelper>);
    static_assert(sizeof(RenderProgressHelperKrael) == sizeof(void*), "it holds no data");
}

} // namespace
