// The camera that the ocean mesher of the main plug-in gets from the bridge, queries and deletes.
#include "max/cameras/mesher_camera.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

// Two int32, eight vectors of three floats, three floats, and two transforms of twelve floats.
constexpr Field kParamsTable[] = {
    {"width", 0, 4},          {"height", 4, 4},           {"position", 8, 12},
    {"meshPosition", 20, 12}, {"forward", 32, 12},        {"up", 44, 12},
    {"right", 56, 12},        {"meshForward", 68, 12},    {"meshUp", 80, 12},
    {"meshRight", 92, 12},    {"fovHorizontal", 104, 4},  {"fovVertical", 108, 4},
    {"pixelAspect", 112, 4},  {"meshTransform", 116, 48}, {"meshTransformInverse", 164, 48},
};
constexpr Field kParamsFields[] = {
    INTERFACE_MEMBER(MesherCameraParams, width),
    INTERFACE_MEMBER(MesherCameraParams, height),
    INTERFACE_MEMBER(MesherCameraParams, position),
    INTERFACE_MEMBER(MesherCameraParams, meshPosition),
    INTERFACE_MEMBER(MesherCameraParams, forward),
    INTERFACE_MEMBER(MesherCameraParams, up),
    INTERFACE_MEMBER(MesherCameraParams, right),
    INTERFACE_MEMBER(MesherCameraParams, meshForward),
    INTERFACE_MEMBER(MesherCameraParams, meshUp),
    INTERFACE_MEMBER(MesherCameraParams, meshRight),
    INTERFACE_MEMBER(MesherCameraParams, fovHorizontal),
    INTERFACE_MEMBER(MesherCameraParams, fovVertical),
    INTERFACE_MEMBER(MesherCameraParams, pixelAspect),
    INTERFACE_MEMBER(MesherCameraParams, meshTransform),
    INTERFACE_MEMBER(MesherCameraParams, meshTransformInverse),
};
static_assert(std::size(kParamsTable) == std::size(kParamsFields));
static_assert(sameFields(kParamsTable, kParamsFields));
static_assert(sizeof(MesherCameraParams) == 212);

/// Opens the block to the test; the mesher reads it behind the camera's table pointer.
struct OpenCamera : MesherCamera {
    static constexpr std::size_t paramsOffset() { return offsetof(OpenCamera, params_); }
};

TEST(MesherCamera, KeepsTheSlotOrderOfTheMeshersQueriesAndItsBlockBehindTheTable)
{
    using C = MesherCamera;
    using KUtils::Vector;
    constexpr std::ptrdiff_t kDestructor = 0;
    // Each with the signature that the mesher calls; slots 1 and 2 answer a vector by value.
    const auto slot = [](auto member) { return hostSlotOf(member, kDestructor); };
    expectSlots({
        {"worldToScreen", 1, slot(withSignature<Vector(const Vector&) const>(&C::worldToScreen))},
        {"screenToWorld", 2, slot(withSignature<Vector(float, float) const>(&C::screenToWorld))},
        {"intersectAxisPlane", 3,
         slot(withSignature<bool(float, float, float, int, Vector&) const>(&C::intersectAxisPlane))},
        {"isLimitedView", 4, slot(withSignature<bool() const>(&C::isLimitedView))},
        {"table length", 5, hostTableLength<MesherCamera>(kDestructor)},
    });
    EXPECT_EQ(compilerSlotOf(&MesherCamera::worldToScreen), 2) << "the destructor takes the two entries before it";
    EXPECT_EQ(OpenCamera::paramsOffset(), sizeof(void*));
}

} // namespace
