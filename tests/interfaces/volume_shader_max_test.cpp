// The volume shader as the main plug-in drives it: its interface, called by slot, and the data block behind it, read
// and written by offset.

#include "max/volume_shader_max.h"
#include "tests/interfaces/contract_tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

using namespace Interfaces;
using namespace Interfaces::Natural;

constexpr Field kMaxDataFields[] = {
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

EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, volumeShader);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, shader);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, node);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, renderData);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, motionBlurOverride);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, textures);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, gridToWorld);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, gridToObject);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, preparedTime);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, fireLightNodes);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, fireLights);
EXPECT_FIELD(VolumeShaderMaxData, kMaxDataFields, progress);
static_assert(sizeof(VolumeShaderMaxData) == sizeIn(kMaxDataFields));

TEST(VolumeShaderMaxContract, DeclaresTheInterfaceInTheMainPluginsSlotOrder)
{
    using I = IVolumeShader3dsMax;
    const SlotRow rows[] = {
        slotRow("getVolumeShader", 1, &I::getVolumeShader, 0),
        slotRow("getData", 2, &I::getData, 0),
        slotRow("getWorldBBox", 3, &I::getWorldBBox, 0),
        slotRow("optimizeVolumetrics", 4, &I::optimizeVolumetrics, 0),
        slotRow("calcMotionBlurGrid", 5, &I::calcMotionBlurGrid, 0),
        slotRow("createFireLightNodes", 6, &I::createFireLightNodes, 0),
        slotRow("setupFireLightCache", 7, &I::setupFireLightCache, 0),
        slotRow("clearFireLightObject", 8, &I::clearFireLightObject, 0),
        slotRow("setTransforms", 9, &I::setTransforms, 0),
        slotRow("showRenderStartWarnings", 10, &I::showRenderStartWarnings, 0),
        slotRow("readNodeProperties", 11, &I::readNodeProperties, 0),
        slotRow("prepareThreadData", 12, &I::prepareThreadData, 0),
        slotRow("createFireLightInstance", 13, &I::createFireLightInstance, 0),
        slotRow("isFireLightObject", 14, &I::isFireLightObject, 0),
        slotRow("acquireMotionBlurSettings", 15, &I::acquireMotionBlurSettings, 0),
        slotRow("getSimulatorTM", 16, &I::getSimulatorTM, 0),
    };
    for (const SlotRow& r : rows)
        EXPECT_EQ(r.compiled, r.slot) << r.name;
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
