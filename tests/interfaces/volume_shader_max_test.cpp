// The volume shader as the main plug-in drives it: its interface, called by slot, and the data block behind it, read
// and written by offset.

#include "max/volume_shader_max.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

using namespace Interfaces;

// The order of the entries decides the offsets, so it has to be the order of the data block. The
// block has no table pointer and starts at 0: five pointers fill bytes 0 to 39, the 15 textures 40
// to 159, the two matrices 160 to 255, and preparedTime lies at 256.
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

// The macro turns the member's name into a string and looks it up, so entry and member must be
// spelled alike; a name without an entry stops the build. The layout is worked out anew in each
// line, at compile time only.
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, volumeShader);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, shader);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, node);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, renderData);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, motionBlurOverride);
// The width is that of the whole array, 15 * 8 = 120 bytes, so a texture more or less fails here
// and also moves the fields behind it.
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, textures);
// Entered as 12 values of 4 bytes: the check asks for 48 bytes at offset 160 and says nothing of
// the matrix's type.
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, gridToWorld);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, gridToObject);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, preparedTime);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, fireLightNodes);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, fireLights);
INTERFACE_FIELD(VolumeShaderMaxData, naturalLayout(kMaxDataFields).fields, progress);
// Notices a field added behind progress, which the lines above cannot see as it moves none of
// their offsets.
static_assert(sizeof(VolumeShaderMaxData) == naturalLayout(kMaxDataFields).size);

TEST(VolumeShaderMaxContract, DeclaresTheInterfaceInTheMainPluginsSlotOrder)
{
    using I = IVolumeShader3dsMax;
    // Each with the signature that the main plug-in calls; slots 3 and 16 answer a class by value.
    const auto slot = [](auto member) { return hostSlotOf(member, 0); };
    // Sixteen operations follow the destructor, hence the length of 17. An array rather than a
    // braced argument, so that the expectSlots for spans takes it.
    const Slot rows[] = {
        {"getVolumeShader", 1, slot(withSignature<VolumeShader*()>(&I::getVolumeShader))},
        {"getData", 2, slot(withSignature<VolumeShaderMaxData&()>(&I::getData))},
        {"getWorldBBox", 3, slot(withSignature<KUtils::Box() const>(&I::getWorldBBox))},
        {"optimizeVolumetrics", 4, slot(withSignature<OptimizeResult(int)>(&I::optimizeVolumetrics))},
        {"calcMotionBlurGrid", 5, slot(withSignature<bool(int)>(&I::calcMotionBlurGrid))},
        {"createFireLightNodes", 6, slot(withSignature<void(HostSimulator&)>(&I::createFireLightNodes))},
        {"setupFireLightCache", 7, slot(withSignature<bool(HostSimulator&, TimeValue)>(&I::setupFireLightCache))},
        {"clearFireLightObject", 8, slot(withSignature<void()>(&I::clearFireLightObject))},
        {"setTransforms", 9, slot(withSignature<void(bool, const Matrix3&, const Matrix3&)>(&I::setTransforms))},
        {"showRenderStartWarnings", 10, slot(withSignature<void(HostSimulator&, bool)>(&I::showRenderStartWarnings))},
        {"readNodeProperties", 11, slot(withSignature<void(INode&)>(&I::readNodeProperties))},
        {"prepareThreadData", 12, slot(withSignature<void(bool)>(&I::prepareThreadData))},
        {"createFireLightInstance", 13, slot(withSignature<LightKraelInstanceMax*()>(&I::createFireLightInstance))},
        {"isFireLightObject", 14,
         slot(withSignature<bool(const KUtils::KraelContext&, int32_t*) const>(&I::isFireLightObject))},
        {"acquireMotionBlurSettings", 15,
         slot(withSignature<bool(TimeValue, INode*, const CachedMotionBlur*, TimeValue&, TimeValue&, bool&)>(
             &I::acquireMotionBlurSettings))},
        {"getSimulatorTM", 16, slot(withSignature<Matrix3(INode*, TimeValue)>(&I::getSimulatorTM))},
        {"table length", 17, hostTableLength<I>(0)},
    };
    expectSlots(rows);
    // Checks GCC's own index, on which the conversion to host slots rests: both destructor entries
    // lie before the first operation, at 0 and 1. Were the destructor declared behind
    // getVolumeShader, this would be 0.
    EXPECT_EQ(compilerSlotOf(&I::getVolumeShader), 2) << "the deleting destructor comes first";
}

// The main plug-in finds the data block right behind the interface, and the interface right behind the renderer's
// part of the shader.
TEST(VolumeShaderMaxContract, KeepsTheDataBlockRightBehindTheInterface)
{
    // The pointer owns the shader, so it is deleted also when an assertion ends the test early.
    const std::unique_ptr<VolumeShaderKraelMax> shader(VolumeShaderKraelMax::create(nullptr, nullptr));
    // ASSERT and not EXPECT, since the lines below use the object and must not run without it.
    ASSERT_NE(shader, nullptr);
    const auto* whole = reinterpret_cast<const char*>(shader.get());
    // The static_cast has to come first: it moves the address to the interface's part of the
    // object. A reinterpret_cast alone would keep the address of the whole, and the distance below
    // would be 0.
    const auto* interface = reinterpret_cast<const char*>(static_cast<IVolumeShader3dsMax*>(shader.get()));
    const auto* data = reinterpret_cast<const char*>(&shader->getData());

    // The interface needs the alignment of a pointer, so the size before it is rounded up: a size
    // of 100 would give (100 + 7) / 8 * 8 = 104.
    EXPECT_EQ(interface - whole, std::ptrdiff_t(roundUp(sizeof(VolumeShaderKrael), alignof(void*))));
    // The interface holds nothing but its table pointer, 8 bytes on x64. A data member added to it
    // would push the block away from where the main plug-in looks.
    EXPECT_EQ(data - interface, std::ptrdiff_t(sizeof(void*)));
    // The block points back to the object it belongs to, and create has to have set both pointers
    // by the time it returns.
    EXPECT_EQ(shader->getData().volumeShader, static_cast<VolumeShader*>(shader.get()));
    // This one must hold the address of the interface part, not that of the whole object, for a
    // call by slot to reach the right table.
    EXPECT_EQ(shader->getData().shader, static_cast<IVolumeShader3dsMax*>(shader.get()));
}

} // namespace
