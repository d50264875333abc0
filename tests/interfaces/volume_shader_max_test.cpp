// The volume shader as the main plug-in drives it: its interface, called by slot, and the data block behind it, read
// and written by offset.

#include "max/volume_shader_max.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

using namespace Interfaces;

constexpr NaturalField kMaxDataFields[] = {
    field<void*>("volumeShader"),
    field<void*>("shader"),
    field<void*>("node"),
    field<void*>("renderData"),
    field<void*>("motionBlurOverride"), // Owned: on, start, end.
    field<void*>("textures", 15),
    {"gridToWorld", 4, 4, 12},
    {"gridToObject", 4, 4, 12},
    field<int32_t>("preparedTime"),
    field<CDRUtils::CdrArray<INode*>>("fireLightNodes"),
    field<CDRUtils::CdrArray<FireLightProps>>("fireLights"),
    field<void*>("progress"), // The window.
};

INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, volumeShader);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, shader);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, node);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, renderData);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, motionBlurOverride);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, textures);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, gridToWorld);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, gridToObject);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, preparedTime);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, fireLightNodes);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, fireLights);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, progress);
static_assert(sizeof(VolumeShaderMaxData) == naturalLayout(kMaxDataFields).size);

TEST(VolumeShaderMaxContract, DeclaresTheInterfaceInTheMainPluginsSlotOrder)
{
    using I = IVolumeShader3dsMax;
    const Slot rows[] = {
        {"getVolumeShader", 1, hostSlotOf(&I::getVolumeShader, 0)},
        {"getData", 2, hostSlotOf(&I::getData, 0)},
        {"getWorldBBox", 3, hostSlotOf(&I::getWorldBBox, 0)},
        {"optimizeVolumetrics", 4, hostSlotOf(&I::optimizeVolumetrics, 0)},
        {"calcMotionBlurGrid", 5, hostSlotOf(&I::calcMotionBlurGrid, 0)},
        {"createFireLightNodes", 6, hostSlotOf(&I::createFireLightNodes, 0)},
        {"setupFireLightCache", 7, hostSlotOf(&I::setupFireLightCache, 0)},
        {"clearFireLightObject", 8, hostSlotOf(&I::clearFireLightObject, 0)},
        {"setTransforms", 9, hostSlotOf(&I::setTransforms, 0)},
        {"showRenderStartWarnings", 10, hostSlotOf(&I::showRenderStartWarnings, 0)},
        {"readNodeProperties", 11, hostSlotOf(&I::readNodeProperties, 0)},
        {"prepareThreadData", 12, hostSlotOf(&I::prepareThreadData, 0)},
        {"createFireLightInstance", 13, hostSlotOf(&I::createFireLightInstance, 0)},
        {"isFireLightObject", 14, hostSlotOf(&I::isFireLightObject, 0)},
        {"acquireMotionBlurSettings", 15, hostSlotOf(&I::acquireMotionBlurSettings, 0)},
        {"getSimulatorTM", 16, hostSlotOf(&I::getSimulatorTM, 0)},
        {"table length", 17, hostTableLength<I>(0)},
    };
    expectSlots(rows);
    EXPECT_EQ(compilerSlotOf(&I::getVolumeShader), 2) << "the deleting destructor comes first";
}

// The main plug-in finds the data block right behind the interface, and the interface right behind the renderer's
// part of the shader.
TEST(VolumeShaderMaxContract, KeepsTheDataBlockRightBehindTheInterface)
{
    const std::unique_ptr<VolumeShaderKraelMax> shader(VolumeShaderKraelMax::create(nullptr, nullptr));
    ASSERT_NE(shader, nullptr);
    const auto* whole = reinterpret_cast<const char*>(shader.get());
    const auto* interface = reinterpret_cast<const char*>(static_cast<IVolumeShader3dsMax*>(shader.get()));
    const auto* data = reinterpret_cast<const char*>(&shader->getData());

    EXPECT_EQ(interface - whole, std::ptrdiff_t(roundUp(sizeof(VolumeShaderKrael), alignof(void*))));
    EXPECT_EQ(data - interface, std::ptrdiff_t(sizeof(void*)));
    EXPECT_EQ(shader->getData().volumeShader, static_cast<VolumeShader*>(shader.get()));
    EXPECT_EQ(shader->getData().shader, static_cast<IVolumeShader3dsMax*>(shader.get()));
}

} // namespace
