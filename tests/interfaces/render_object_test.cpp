// The render object of a simulator and its render instances, as the renderer's 3ds Max host calls them: by their
// place in the tables of its own base classes.

#include "max/render_instance.h"
#include "max/render_object.h"
#include "tests/interfaces/contract_tables.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

TEST(RenderObjectContract, DeclaresTheRenderObjectInTheHostsSlotOrder)
{
    using O = VolumeShaderKraelObjectMax;
    const SlotRow rows[] = {
        slotRow("init", 1, &O::init, 0),
        slotRow("createRenderInstance", 2, &O::createRenderInstance, 0),
        slotRow("deleteRenderInstance", 3, &O::deleteRenderInstance, 0),
        slotRow("renderBegin", 4, &O::renderBegin, 0),
        slotRow("renderEnd", 5, &O::renderEnd, 0),
        slotRow("frameBegin", 6, &O::frameBegin, 0),
        slotRow("frameEnd", 7, &O::frameEnd, 0),
        slotRow("reserved", 8, &O::reserved, 0),
    };
    for (const SlotRow& r : rows)
        EXPECT_EQ(r.compiled, r.slot) << r.name;
    EXPECT_EQ(compilerSlotOf(&O::init), 2) << "the deleting destructor comes first";
}

// The host's table gives the instance's operations in order but not their numbers: the base has geometry queries of
// its own between them, which the bridge never replaces.
TEST(RenderObjectContract, DeclaresTheRenderInstanceOperationsInTheHostsOrder)
{
    using I = VolumeShaderKraelInstanceMax;
    const std::ptrdiff_t inOrder[] = {
        hostSlotOf(&I::meshValidity, 0),      hostSlotOf(&I::renderBegin, 0), hostSlotOf(&I::frameBegin, 0),
        hostSlotOf(&I::registerPrimitive, 0), hostSlotOf(&I::frameEnd, 0),    hostSlotOf(&I::renderEnd, 0),
    };
    for (std::size_t i = 1; i < std::size(inOrder); ++i)
        EXPECT_LT(inOrder[i - 1], inOrder[i]) << i;
}

} // namespace
