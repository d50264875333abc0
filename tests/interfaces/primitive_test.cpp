// The renderer's geometry: the primitive chain and the geometry registry, which the renderer calls through its own
// tables, and the primitives of the product that it calls through them.

#include "shaders/volume_shader_krael.h"
#include "tests/interfaces/tables.h"
#include "volume/box_tree/wrapping_box.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

using namespace Interfaces;
using KUtils::Box;
using KUtils::DynamicPrimitive;
using KUtils::GeometryGenerator;
using KUtils::GeometryRegistry;
using KUtils::Resource;
using Primitive = DynamicPrimitive<KUtils::StaticBox>;

constexpr std::ptrdiff_t kDestructor = 0;
constexpr std::ptrdiff_t kNoDestructor = -1; // The registry is never deleted through its table.

// The box tree's owner sets a primitive's owner in the first field after the table pointer; the tree asks that owner
// whether a ray must enter it by the owner's third pointer-sized field, counting the table pointer.
constexpr Field kResourceFields[] = {
    {"owner", sizeof(void*), sizeof(void*)},
    {"residency", 2 * sizeof(void*), sizeof(void*)},
};
INTERFACE_FIELD(Resource, kResourceFields, owner);
INTERFACE_FIELD(Resource, kResourceFields, residency);

// The renderer's surface record gives the order of the fields that a generator writes, and no widths but those of
// the pointers. So the order is held (each field begins behind the one before, and the last ends the record), and the
// pointers' widths. The two flags stand where the record has its second zero word.
using KUtils::SurfaceInfo;
constexpr Field kSurfaceFields[] = {
    INTERFACE_MEMBER(SurfaceInfo, primitive),       INTERFACE_MEMBER(SurfaceInfo, shadeable),
    INTERFACE_MEMBER(SurfaceInfo, shadeInstance),   INTERFACE_MEMBER(SurfaceInfo, shadeData),
    INTERFACE_MEMBER(SurfaceInfo, reservedWord),    INTERFACE_MEMBER(SurfaceInfo, extraData),
    INTERFACE_MEMBER(SurfaceInfo, object),          INTERFACE_MEMBER(SurfaceInfo, distance),
    INTERFACE_MEMBER(SurfaceInfo, point),           INTERFACE_MEMBER(SurfaceInfo, normal),
    INTERFACE_MEMBER(SurfaceInfo, geometricNormal), INTERFACE_MEMBER(SurfaceInfo, backFace),
    INTERFACE_MEMBER(SurfaceInfo, inverted),        INTERFACE_MEMBER(SurfaceInfo, tableIndex),
};
static_assert(fillsObject(kSurfaceFields, sizeof(SurfaceInfo), 0), "the fields in the record's order");
static_assert(sizeof(SurfaceInfo::primitive) == 8 && sizeof(SurfaceInfo::shadeable) == 8 &&
              sizeof(SurfaceInfo::shadeInstance) == 8 && sizeof(SurfaceInfo::shadeData) == 8 &&
              sizeof(SurfaceInfo::extraData) == 8 && sizeof(SurfaceInfo::object) == 8);

TEST(PrimitiveContract, KeepsTheRenderersSlotsThroughTheWholeChain)
{
    expectSlots({
        {"producesPrimitives", 1,
         hostSlotOf(withSignature<int32_t() const>(&Resource::producesPrimitives), kDestructor)},
        {"addToRegistry", 2,
         hostSlotOf(withSignature<int32_t(void*, int32_t, KUtils::GeometryRegistry&)>(&Resource::addToRegistry),
                    kDestructor)},
        {"removeFromRegistry", 3,
         hostSlotOf(withSignature<int32_t(void*, int32_t, KUtils::GeometryRegistry&)>(&Resource::removeFromRegistry),
                    kDestructor)},
        {"reservedResourceQuery", 4,
         hostSlotOf(withSignature<int32_t() const>(&Resource::reservedResourceQuery), kDestructor)},
        {"anchorPoint", 5, hostSlotOf(withSignature<KUtils::Vector() const>(&Resource::anchorPoint), kDestructor)},
        {"getAnchorPoint", 6,
         hostSlotOf(withSignature<void(KUtils::Vector&) const>(&Resource::getAnchorPoint), kDestructor)},
        {"getSurfaceInfo", 7,
         hostSlotOf(withSignature<void(const KUtils::Ray&, KUtils::SurfaceInfo&)>(&GeometryGenerator::getSurfaceInfo),
                    kDestructor)},
        {"reservedSurfaceIndex", 8,
         hostSlotOf(withSignature<int32_t() const>(&GeometryGenerator::reservedSurfaceIndex), kDestructor)},
        {"getShadeable", 9,
         hostSlotOf(withSignature<KUtils::Shadeable*()>(&GeometryGenerator::getShadeable), kDestructor)},
        {"getShadeInstance", 10,
         hostSlotOf(withSignature<KUtils::KraelShadeInstance*()>(&GeometryGenerator::getShadeInstance), kDestructor)},
        {"getRenderInstance", 11,
         hostSlotOf(withSignature<KUtils::KraelShadeData*()>(&GeometryGenerator::getRenderInstance), kDestructor)},
        {"reservedGeneratorData", 12,
         hostSlotOf(withSignature<void*()>(&GeometryGenerator::reservedGeneratorData), kDestructor)},
        {"getExtraData", 13, hostSlotOf(withSignature<void*()>(&GeometryGenerator::getExtraData), kDestructor)},
        {"intersect", 14, hostSlotOf(withSignature<int(KUtils::Ray&)>(&Primitive::intersect), kDestructor)},
        {"getPrimitiveType", 15,
         hostSlotOf(withSignature<uint32_t() const>(&Primitive::getPrimitiveType), kDestructor)},
        {"getBBox", 16, hostSlotOf(withSignature<void(KUtils::Box&) const>(&Primitive::getBBox), kDestructor)},
        {"isSplittable", 17, hostSlotOf(withSignature<bool() const>(&Primitive::isSplittable), kDestructor)},
        {"splitBBox", 18,
         hostSlotOf(withSignature<void(int, float, KUtils::Box&, KUtils::Box&) const>(&Primitive::splitBBox),
                    kDestructor)},
        {"addPrimitives", 19,
         hostSlotOf(withSignature<int32_t(KUtils::GeometryRegistry&, int32_t)>(&Primitive::addPrimitives),
                    kDestructor)},
        {"removePrimitives", 20,
         hostSlotOf(withSignature<int32_t(KUtils::GeometryRegistry&, int32_t)>(&Primitive::removePrimitives),
                    kDestructor)},
        {"the chain's length", 21, hostTableLength<Primitive>(kDestructor)},
    });
}

// The generator and the wrapping box are final, so their length cannot be read; an operation that missed the base's
// signature would take a new slot behind the chain's.
TEST(PrimitiveContract, ProductPrimitivesReplaceTheOperationsInTheirSlots)
{
    using G = VolumeShaderKrael::KRGeomGenerator;
    using W = VolumeShaderWrappingBox;
    expectSlots({
        {"KRGeomGenerator::producesPrimitives", 1,
         hostSlotOf(withSignature<int32_t() const>(&G::producesPrimitives), kDestructor)},
        {"KRGeomGenerator::getSurfaceInfo", 7,
         hostSlotOf(withSignature<void(const KUtils::Ray&, KUtils::SurfaceInfo&)>(&G::getSurfaceInfo), kDestructor)},
        {"KRGeomGenerator::getShadeable", 9,
         hostSlotOf(withSignature<KUtils::Shadeable*()>(&G::getShadeable), kDestructor)},
        {"KRGeomGenerator::getShadeInstance", 10,
         hostSlotOf(withSignature<KUtils::KraelShadeInstance*()>(&G::getShadeInstance), kDestructor)},
        {"KRGeomGenerator::getRenderInstance", 11,
         hostSlotOf(withSignature<KUtils::KraelShadeData*()>(&G::getRenderInstance), kDestructor)},
        {"KRGeomGenerator::reservedGeneratorData", 12,
         hostSlotOf(withSignature<void*()>(&G::reservedGeneratorData), kDestructor)},
        {"KRGeomGenerator::getExtraData", 13, hostSlotOf(withSignature<void*()>(&G::getExtraData), kDestructor)},
        {"KRGeomGenerator::intersect", 14, hostSlotOf(withSignature<int(KUtils::Ray&)>(&G::intersect), kDestructor)},
        {"KRGeomGenerator::getBBox", 16, hostSlotOf(withSignature<void(KUtils::Box&) const>(&G::getBBox), kDestructor)},
        {"KRGeomGenerator::splitBBox", 18,
         hostSlotOf(withSignature<void(int, float, KUtils::Box&, KUtils::Box&) const>(&G::splitBBox), kDestructor)},
        {"KRGeomGenerator::addPrimitives", 19,
         hostSlotOf(withSignature<int32_t(KUtils::GeometryRegistry&, int32_t)>(&G::addPrimitives), kDestructor)},
        {"KRGeomGenerator::removePrimitives", 20,
         hostSlotOf(withSignature<int32_t(KUtils::GeometryRegistry&, int32_t)>(&G::removePrimitives), kDestructor)},
        {"VolumeShaderWrappingBox::intersect", 14,
         hostSlotOf(withSignature<int(KUtils::Ray&)>(&W::intersect), kDestructor)},
        {"VolumeShaderWrappingBox::getBBox", 16,
         hostSlotOf(withSignature<void(KUtils::Box&) const>(&W::getBBox), kDestructor)},
        {"VolumeShaderWrappingBox::isSplittable", 17,
         hostSlotOf(withSignature<bool() const>(&W::isSplittable), kDestructor)},
        {"VolumeShaderWrappingBox::splitBBox", 18,
         hostSlotOf(withSignature<void(int, float, KUtils::Box&, KUtils::Box&) const>(&W::splitBBox), kDestructor)},
    });
}

TEST(PrimitiveContract, RegistryKeepsTheGeneratorsCallbacksInItsFirstSlots)
{
    using R = GeometryRegistry;
    expectSlots({
        {"forgetResource", 0,
         hostSlotOf(withSignature<void(int32_t, KUtils::Resource&)>(&R::forgetResource), kNoDestructor)},
        {"addPrimitive", 1,
         hostSlotOf(withSignature<void(int32_t, KUtils::GenericPrimitive&, KUtils::GeometryGenerator&, int32_t)>(
                        &R::addPrimitive),
                    kNoDestructor)},
        {"removePrimitive", 2,
         hostSlotOf(withSignature<void(int32_t, KUtils::GenericPrimitive&)>(&R::removePrimitive), kNoDestructor)},
        {"newNumber", 3, hostSlotOf(withSignature<int32_t()>(&R::newNumber), kNoDestructor)},
        {"addGenerator", 4,
         hostSlotOf(withSignature<void(int32_t, KUtils::GeometryGenerator&)>(&R::addGenerator), kNoDestructor)},
        {"removeGenerator", 5,
         hostSlotOf(withSignature<void(KUtils::GeometryGenerator&)>(&R::removeGenerator), kNoDestructor)},
        {"the registry's length", 6, hostTableLength<R>(kNoDestructor)},
    });
}

/// Writes down what a resource asks of it, in order.
class RecordingRegistry final : public GeometryRegistry {
public:
    struct Call {
        std::string_view operation;
        int32_t index;
        const void* object;
        const void* generator = nullptr;
        int32_t id = 0;

        bool operator==(const Call&) const = default;
        friend void PrintTo(const Call& call, std::ostream* out)
        {
            *out << call.operation << "(" << call.index << ", " << call.object << ", " << call.generator << ", "
                 << call.id << ")";
        }
    };

    void forgetResource(int32_t index, Resource& resource) override
    {
        calls.push_back({"forgetResource", index, &resource});
    }
    void addPrimitive(int32_t index, KUtils::GenericPrimitive& primitive, GeometryGenerator& generator,
                      int32_t id) override
    {
        calls.push_back({"addPrimitive", index, &primitive, &generator, id});
    }
    void removePrimitive(int32_t index, KUtils::GenericPrimitive& primitive) override
    {
        calls.push_back({"removePrimitive", index, &primitive});
    }
    int32_t newNumber() override { return 0; }
    void addGenerator(int32_t, GeometryGenerator&) override {}
    void removeGenerator(GeometryGenerator&) override {}

    std::vector<Call> calls;
};

// The renderer adds a generator through slot 2 and removes it through slot 3; the chain's defaults hand those on to
// the generator's own pair, and removal first lets the registry forget the generator itself.
TEST(PrimitiveContract, AddingAndRemovingReachTheRegistryThroughTheGeneratorsOwnPair)
{
    VolumeShaderKrael shader;
    shader.generator.id = 42;
    const void* primitive = static_cast<const KUtils::GenericPrimitive*>(&shader);
    const void* asGenerator = static_cast<const GeometryGenerator*>(&shader.generator);
    const void* asResource = static_cast<const Resource*>(&shader.generator);

    RecordingRegistry registry;
    EXPECT_EQ(shader.generator.addToRegistry(nullptr, 7, registry), 0);
    EXPECT_EQ(shader.generator.removeFromRegistry(nullptr, 7, registry), 0);
    const std::vector<RecordingRegistry::Call> expected = {
        {"addPrimitive", 7, primitive, asGenerator, 42},
        {"forgetResource", 7, asResource},
        {"removePrimitive", 7, primitive},
    };
    EXPECT_EQ(registry.calls, expected);

    // The primitive part is no generator: it has nothing to hand over, and only forgets itself when removed.
    RecordingRegistry alone;
    EXPECT_EQ(shader.addToRegistry(nullptr, 3, alone), 0);
    EXPECT_EQ(shader.removeFromRegistry(nullptr, 3, alone), 0);
    const std::vector<RecordingRegistry::Call> forgetOnly = {
        {"forgetResource", 3, static_cast<const Resource*>(static_cast<const KUtils::GenericPrimitive*>(&shader))},
    };
    EXPECT_EQ(alone.calls, forgetOnly);
    EXPECT_EQ(shader.producesPrimitives(), 0);
    EXPECT_EQ(shader.generator.producesPrimitives(), 1);
}

} // namespace
