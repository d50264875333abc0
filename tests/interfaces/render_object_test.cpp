// The render object of a simulator and its render instances, as the renderer's 3ds Max host calls them: by their
// place in the tables of its own base classes.

#include "max/render_instance.h"
#include "max/render_object.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Interfaces;

// What the render object adds to its base, in this order: the simulator it was made for, a word with a bit for each
// instancing warning shown, and the lock around the making of instance shaders.
constexpr NaturalField kObjectFields[] = {
    field<void*>("simulator"),
    field<uint32_t>("shownWarnings"),
    field<KUtils::CriticalSection>("copyLock"),
};
constexpr auto kObject = naturalLayout(kObjectFields, sizeof(KUtils::KRenderObject), alignof(KUtils::KRenderObject));

INTERFACE_FIELD(VolumeShaderKraelObjectMax, kObject.fields, simulator);
INTERFACE_FIELD(VolumeShaderKraelObjectMax, kObject.fields, shownWarnings);
INTERFACE_FIELD(VolumeShaderKraelObjectMax, kObject.fields, copyLock);
// Whatever the bridge keeps of its own comes after them.
constexpr auto kLastField = fieldOf(kObject.fields, "copyLock");
static_assert(offsetof(VolumeShaderKraelObjectMax, frameNotes) >= kLastField.offset + kLastField.size);

// The bits of that word: fire lights, the light cache and the optimisation of big grids on instanced nodes.
static_assert(uint32_t(InstancingWarning::FireLights) == 0x1);
static_assert(uint32_t(InstancingWarning::LightCache) == 0x2);
static_assert(uint32_t(InstancingWarning::Optimization) == 0x4);

TEST(RenderObjectContract, DeclaresTheRenderObjectInTheHostsSlotOrder)
{
    using O = VolumeShaderKraelObjectMax;
    using KUtils::KraelCore;
    // Each with the signature that the renderer's host calls.
    const auto slot = [](auto member) { return hostSlotOf(member, 0); };
    const Slot rows[] = {
        {"init", 1, slot(withSignature<int(INode*, KraelCore*)>(&O::init))},
        {"createRenderInstance", 2,
         slot(withSignature<KUtils::KRenderInstance*(INode*, KraelCore*, int32_t)>(&O::createRenderInstance))},
        {"deleteRenderInstance", 3, slot(withSignature<void(KUtils::KRenderInstance*)>(&O::deleteRenderInstance))},
        {"renderBegin", 4, slot(withSignature<void(TimeValue, KraelCore*)>(&O::renderBegin))},
        {"renderEnd", 5, slot(withSignature<void(KraelCore*)>(&O::renderEnd))},
        {"frameBegin", 6, slot(withSignature<void(TimeValue, KraelCore*)>(&O::frameBegin))},
        {"frameEnd", 7, slot(withSignature<void(KraelCore*)>(&O::frameEnd))},
        {"reserved", 8, slot(withSignature<void()>(&O::reserved))},
        {"table length", 9, hostTableLength<O>(0)},
    };
    expectSlots(rows);
    EXPECT_EQ(compilerSlotOf(&O::init), 2) << "the deleting destructor comes first";
}

// The host's table gives the instance's operations in order but not their numbers: the base has geometry queries of
// its own between them, which the bridge never replaces.
TEST(RenderObjectContract, DeclaresTheRenderInstanceOperationsInTheHostsOrder)
{
    using I = VolumeShaderKraelInstanceMax;
    const std::ptrdiff_t inOrder[] = {
        hostSlotOf(withSignature<Interval() const>(&I::meshValidity), 0),
        hostSlotOf(withSignature<void(TimeValue, KUtils::KraelCore*)>(&I::renderBegin), 0),
        hostSlotOf(withSignature<void(TimeValue, KUtils::KraelCore*)>(&I::frameBegin), 0),
        hostSlotOf(withSignature<void(KUtils::KraelCore*)>(&I::registerPrimitive), 0),
        hostSlotOf(withSignature<void(KUtils::KraelCore*)>(&I::frameEnd), 0),
        hostSlotOf(withSignature<void(KUtils::KraelCore*)>(&I::renderEnd), 0),
    };
    for (std::size_t i = 1; i < std::size(inOrder); ++i)
        EXPECT_LT(inOrder[i - 1], inOrder[i]) << i;

    // Its shade-data answers override the second base's operations, which the hosts keep in that base's table: the
    // instance's first table stays the host's own.
    using C = CindraKraelInstanceMax;
    const std::ptrdiff_t shadeData[] = {
        compilerSlotOf(&C::getTextureDerivatives), compilerSlotOf(&C::getTextureFrame),
        compilerSlotOf(&C::getTextureNormal),      compilerSlotOf(&C::getShadingFrame),
        compilerSlotOf(&C::getRenderID),           compilerSlotOf(&C::getMaterialID),
    };
    EXPECT_EQ(hostTableLength<C>(0, shadeData), hostTableLength<KUtils::KRenderInstance>(0));
}

} // namespace
