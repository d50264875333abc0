// The volume shader as the main plug-in drives it: its interface, called by slot, and the data block behind it, read
// and written by offset.

#include "max/volume_shader_max.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/natural_alignment.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

using namespace Interfaces;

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

#define EXPECT_FIELD(Type, table, name) static_assert(offsetof(Type, name) == offsetIn(table, #name), #name)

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

struct SlotRow {
    const char* name;
    std::ptrdiff_t slot; ///< As the hosts' compiler numbers it.
    std::ptrdiff_t compiled;
};

template <class Function>
SlotRow row(const char* name, std::ptrdiff_t slot, Function member)
{
    return {name, slot, hostSlotOf(member, 0)};
}

TEST(VolumeShaderMaxContract, DeclaresTheInterfaceInTheMainPluginsSlotOrder)
{
    using I = IVolumeShader3dsMax;
    const SlotRow rows[] = {
        row("getVolumeShader", 1, &I::getVolumeShader),
        row("getData", 2, &I::getData),
        row("getWorldBBox", 3, &I::getWorldBBox),
        row("optimizeVolumetrics", 4, &I::optimizeVolumetrics),
        row("calcMotionBlurGrid", 5, &I::calcMotionBlurGrid),
        row("createFireLightNodes", 6, &I::createFireLightNodes),
        row("setupFireLightCache", 7, &I::setupFireLightCache),
        row("clearFireLightObject", 8, &I::clearFireLightObject),
        row("setTransforms", 9, &I::setTransforms),
        row("showRenderStartWarnings", 10, &I::showRenderStartWarnings),
        row("readNodeProperties", 11, &I::readNodeProperties),
        row("prepareThreadData", 12, &I::prepareThreadData),
        row("createFireLightInstance", 13, &I::createFireLightInstance),
        row("isFireLightObject", 14, &I::isFireLightObject),
        row("acquireMotionBlurSettings", 15, &I::acquireMotionBlurSettings),
        row("getSimulatorTM", 16, &I::getSimulatorTM),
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
