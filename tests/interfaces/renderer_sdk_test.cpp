// The renderer's plug-in base, shade data and scattering bases: the renderer calls them through its own tables and
// allocates the scattering state itself.

#include "kutils/box.h"
#include "kutils/brdf_sampler.h"
#include "kutils/exception.h"
#include "kutils/shade_data.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

using namespace Interfaces;
using namespace KUtils;

// Every class here declares its destructor first, so the destructor is entry 0 (and 1) in GCC's tables.
constexpr std::ptrdiff_t kDestructor = 0;

TEST(RendererSdk, PluginBaseAndPluginInterfaceKeepTheirSlots)
{
    expectSlots({
        {"PluginInterface::getInterfaceID", 1,
         hostSlotOf(withSignature<InterfaceID() const>(&PluginInterface::getInterfaceID), kDestructor)},
        {"PluginInterface::getOwner", 2,
         hostSlotOf(withSignature<PluginBase*()>(&PluginInterface::getOwner), kDestructor)},
        {"PluginInterface::getInterfaceName", 3,
         hostSlotOf(withSignature<const char*() const>(&PluginInterface::getInterfaceName), kDestructor)},
        {"PluginInterface::release", 4, hostSlotOf(withSignature<void*()>(&PluginInterface::release), kDestructor)},
        {"PluginBase::getInterface", 1,
         hostSlotOf(withSignature<PluginInterface*(InterfaceID)>(&PluginBase::getInterface), kDestructor)},
        {"PluginBase::releaseInterface", 2,
         hostSlotOf(withSignature<void*(PluginInterface*)>(&PluginBase::releaseInterface), kDestructor)},
        {"PluginBase::registerInterface", 3,
         hostSlotOf(withSignature<bool(PluginInterface*, bool)>(&PluginBase::registerInterface), kDestructor)},
        {"PluginBase::unregisterInterface", 4,
         hostSlotOf(withSignature<bool(PluginInterface*)>(&PluginBase::unregisterInterface), kDestructor)},
        {"LightListInterface::getLightList", 5,
         hostSlotOf(withSignature<KUtils::LightList*()>(&LightListInterface::getLightList), kDestructor)},
        {"PluginInterface's length", 5, hostTableLength<PluginInterface>(kDestructor)},
        {"PluginBase's length", 5, hostTableLength<PluginBase>(kDestructor)},
        {"LightListInterface's length", 6, hostTableLength<LightListInterface>(kDestructor)},
    });
}

TEST(RendererSdk, ShadeDataKeepsTheSlotsOfBothTables)
{
    using Default = DefaultKraelShadeData;
    // The override of the default shade data's operation, which the hosts keep in that part's table only.
    const std::ptrdiff_t repeated[] = {compilerSlotOf(&ShadeDataBase::getOwner)};
    const auto slot = [&repeated](auto member) { return hostSlotOf(member, kDestructor, repeated); };
    expectSlots({
        {"DefaultKraelShadeData::getRenderID", 5,
         hostSlotOf(withSignature<int(const KUtils::KraelContext&) const>(&Default::getRenderID), kDestructor)},
        {"DefaultKraelShadeData::getMaterialID", 6,
         hostSlotOf(withSignature<int(const KUtils::KraelContext&) const>(&Default::getMaterialID), kDestructor)},
        {"DefaultKraelShadeData::getLightSet", 7,
         hostSlotOf(withSignature<int(const KUtils::KraelContext&) const>(&Default::getLightSet), kDestructor)},
        {"DefaultKraelShadeData::reservedIdQuery1", 8,
         hostSlotOf(withSignature<int() const>(&Default::reservedIdQuery1), kDestructor)},
        {"DefaultKraelShadeData::reservedIdQuery2", 9,
         hostSlotOf(withSignature<int() const>(&Default::reservedIdQuery2), kDestructor)},
        {"DefaultKraelShadeData::reservedIdQuery3", 10,
         hostSlotOf(withSignature<int() const>(&Default::reservedIdQuery3), kDestructor)},
        {"DefaultKraelShadeData::getSurfaceID", 11,
         hostSlotOf(withSignature<int(const KUtils::KraelContext&) const>(&Default::getSurfaceID), kDestructor)},
        {"DefaultKraelShadeData::reservedIdQuery4", 12,
         hostSlotOf(withSignature<int() const>(&Default::reservedIdQuery4), kDestructor)},
        // The first table of ShadeDataBase continues the one of PluginBase.
        {"ShadeDataBase::getInterface", 1,
         slot(withSignature<PluginInterface*(InterfaceID)>(&ShadeDataBase::getInterface))},
        {"ShadeDataBase::getTextureCoordinates", 5,
         slot(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&ShadeDataBase::getTextureCoordinates))},
        {"ShadeDataBase::getTextureDerivatives", 6,
         slot(withSignature<std::array<KUtils::Vector, 2>(const KUtils::KraelContext&) const>(
             &ShadeDataBase::getTextureDerivatives))},
        {"ShadeDataBase::getTextureFrame", 7,
         slot(withSignature<KUtils::ShadeDataBase::Frame(const KUtils::KraelContext&) const>(
             &ShadeDataBase::getTextureFrame))},
        {"ShadeDataBase::getTextureNormal", 8,
         slot(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&ShadeDataBase::getTextureNormal))},
        {"ShadeDataBase::reservedShadeQuery1", 9,
         slot(withSignature<int() const>(&ShadeDataBase::reservedShadeQuery1))},
        {"ShadeDataBase::reservedShadeQuery2", 10,
         slot(withSignature<int() const>(&ShadeDataBase::reservedShadeQuery2))},
        {"ShadeDataBase::reservedShadeQuery3", 11,
         slot(withSignature<int() const>(&ShadeDataBase::reservedShadeQuery3))},
        {"ShadeDataBase::getShadeDataKind", 12, slot(withSignature<int() const>(&ShadeDataBase::getShadeDataKind))},
        {"ShadeDataBase::getShadingFrame", 13,
         slot(withSignature<void(const KUtils::KraelContext&, KUtils::ShadeDataBase::Frame&) const>(
             &ShadeDataBase::getShadingFrame))},
        {"ShadeDataBase::reservedShadeQuery4", 14,
         slot(withSignature<int() const>(&ShadeDataBase::reservedShadeQuery4))},
        {"DefaultKraelShadeData's length", 13, hostTableLength<Default>(kDestructor)},
        {"ShadeDataBase's length", 15, hostTableLength<ShadeDataBase>(kDestructor, repeated)},
    });
}

TEST(RendererSdk, ScatteringBasesKeepTheirSlots)
{
    expectSlots({
        {"BRDFSampler::diffuseResponse", 1,
         hostSlotOf(withSignature<KUtils::Color(KUtils::Color&)>(&BRDFSampler::diffuseResponse), kDestructor)},
        {"BRDFSampler::contextColor", 2,
         hostSlotOf(withSignature<KUtils::AColor(const KUtils::KraelContext&)>(&BRDFSampler::contextColor),
                    kDestructor)},
        {"BRDFSampler::lightResponse", 3,
         hostSlotOf(withSignature<KUtils::Color(KUtils::Color&)>(&BRDFSampler::lightResponse), kDestructor)},
        {"BRDFSampler::eval", 4,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&, const KUtils::Vector&, KUtils::Color&,
                                                KUtils::Color&, float, KUtils::Flags<KUtils::BRDFComponent>)>(
                        &BRDFSampler::eval),
                    kDestructor)},
        {"BRDFSampler::scaleResult", 5, hostSlotOf(withSignature<void(float)>(&BRDFSampler::scaleResult), kDestructor)},
        {"BRDFSampler::lightEvaluated", 6,
         hostSlotOf(withSignature<void(bool)>(&BRDFSampler::lightEvaluated), kDestructor)},
        {"BRDFSampler::lightSampleFactor", 7,
         hostSlotOf(withSignature<int() const>(&BRDFSampler::lightSampleFactor), kDestructor)},
        {"BRDFSampler::traceForward", 8,
         hostSlotOf(withSignature<void(KUtils::KraelContext&, int32_t)>(&BRDFSampler::traceForward), kDestructor)},
        {"BRDFSampler::reservedQuery1", 9, hostSlotOf(withSignature<int()>(&BRDFSampler::reservedQuery1), kDestructor)},
        {"BRDFSampler::transparency", 10,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&)>(&BRDFSampler::transparency),
                    kDestructor)},
        {"BRDFSampler::passColor", 11,
         hostSlotOf(
             withSignature<KUtils::Color(const KUtils::KraelContext&, const KUtils::Color&)>(&BRDFSampler::passColor),
             kDestructor)},
        {"BRDFSampler::complementColor", 12,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&)>(&BRDFSampler::complementColor),
                    kDestructor)},
        {"BRDFSampler::spawnContext", 13,
         hostSlotOf(withSignature<KUtils::KraelContext*(KUtils::KraelContext&, KUtils::ScatterKind)>(
                        &BRDFSampler::spawnContext),
                    kDestructor)},
        {"BRDFSampler::sampleDirection", 14,
         hostSlotOf(withSignature<float(const KUtils::KraelContext&, KUtils::KraelContext&, float)>(
                        &BRDFSampler::sampleDirection),
                    kDestructor)},
        {"BRDFSampler::reservedQuery2", 15,
         hostSlotOf(withSignature<int()>(&BRDFSampler::reservedQuery2), kDestructor)},
        {"BRDFSampler::reservedQuery3", 16,
         hostSlotOf(withSignature<int()>(&BRDFSampler::reservedQuery3), kDestructor)},
        {"BRDFSampler::reservedQuery4", 17,
         hostSlotOf(withSignature<int()>(&BRDFSampler::reservedQuery4), kDestructor)},
        {"BRDFSampler::emission", 18,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&)>(&BRDFSampler::emission), kDestructor)},
        {"BRDFSampler::clearIntPair", 19,
         hostSlotOf(withSignature<int(int&, int&)>(&BRDFSampler::clearIntPair), kDestructor)},
        {"BRDFSampler::reservedQuery5", 20,
         hostSlotOf(withSignature<int()>(&BRDFSampler::reservedQuery5), kDestructor)},
        {"BSDFSampler::getBRDFSampler", 1,
         hostSlotOf(withSignature<KUtils::BRDFSampler*(bool)>(&BSDFSampler::getBRDFSampler), kDestructor)},
        {"BSDFSampler::traceBSDFForward", 2,
         hostSlotOf(withSignature<void(KUtils::KraelContext&, int32_t)>(&BSDFSampler::traceBSDFForward), kDestructor)},
        {"BSDFSampler::getBSDFTransparency", 3,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&)>(&BSDFSampler::getBSDFTransparency),
                    kDestructor)},
        {"BSDFSampler::getMedium", 4,
         hostSlotOf(withSignature<KUtils::KraelMedium*()>(&BSDFSampler::getMedium), kDestructor)},
        {"ExceptionMsg::what", 1,
         hostSlotOf(withSignature<const char*() const noexcept>(&ExceptionMsg::what), kDestructor)},
        {"BRDFSampler's length", 21, hostTableLength<BRDFSampler>(kDestructor)},
        {"BSDFSampler's length", 5, hostTableLength<BSDFSampler>(kDestructor)},
        {"ExceptionMsg's length", 2, hostTableLength<ExceptionMsg>(kDestructor)},
    });
}

/// Shade data with nothing of its own, as the renderer sees the product's.
struct PlainShadeData final : ShadeDataBase {
    explicit PlainShadeData(bool& destroyed) : destroyed(destroyed) {}
    ~PlainShadeData() override { destroyed = true; }

    int getRenderID(const KraelContext&) const override { return 41; }
    int getMaterialID(const KraelContext&) const override { return 0; }
    Vector getTextureCoordinates(const KraelContext&) const override { return {}; }
    std::array<Vector, 2> getTextureDerivatives(const KraelContext&) const override { return {}; }
    Frame getTextureFrame(const KraelContext&) const override { return {}; }
    Vector getTextureNormal(const KraelContext&) const override { return {}; }

    bool& destroyed;
};

/// A BRDF that is its own BSDF, as the product's are.
struct PlainBRDF final : BRDFSampler, BSDFSampler {
    Color diffuseResponse(Color&) override { return {}; }
    Color lightResponse(Color&) override { return {}; }
    Color eval(const KraelContext&, const Vector&, Color&, Color&, float, Flags<BRDFComponent>) override { return {}; }
    BRDFSampler* getBRDFSampler(bool) override { return this; }
};

/// Calls the operation that the renderer finds at `hostSlot` of the table at `object`, one without arguments that
/// answers an int. The hosts' compiler has one destructor entry where GCC has two.
int callIntSlot(const void* object, std::ptrdiff_t hostSlot)
{
    using Operation = int (*)(const void*);
    const Operation* table;
    std::memcpy(&table, object, sizeof table);
    return table[hostSlot + (hostSlot > kDestructor ? 1 : 0)](object);
}

TEST(RendererSdk, OperationsThatTheProductLeavesAloneAnswerTheRenderersDefaults)
{
    bool destroyed = false;
    PlainShadeData shadeData(destroyed);
    PlainBRDF brdf;
    const void* const defaultPart = static_cast<DefaultKraelShadeData*>(&shadeData);
    const void* const firstPart = static_cast<KraelShadeData*>(&shadeData);
    const void* const brdfPart = static_cast<BRDFSampler*>(&brdf);
    const struct {
        const char* name;
        const void* object;
        std::ptrdiff_t slot;
        int answer;
    } table[] = {
        {"default shade data", defaultPart, 7, 0},
        {"default shade data", defaultPart, 8, 0},
        {"default shade data", defaultPart, 9, 1},
        {"default shade data", defaultPart, 10, 0},
        {"default shade data", defaultPart, 12, 0},
        {"shade data", firstPart, 9, 0},
        {"shade data", firstPart, 10, 0},
        {"shade data", firstPart, 11, 0},
        {"shade data", firstPart, 12, 7},
        {"shade data", firstPart, 14, 0},
        {"BRDF", brdfPart, 7, 1},
        {"BRDF", brdfPart, 9, 0},
        {"BRDF", brdfPart, 15, 0},
        {"BRDF", brdfPart, 16, 0},
        {"BRDF", brdfPart, 17, 0},
        {"BRDF", brdfPart, 20, 0},
    };
    for (const auto& entry : table)
        EXPECT_EQ(callIntSlot(entry.object, entry.slot), entry.answer) << entry.name << " slot " << entry.slot;
}

TEST(RendererSdk, TheDefaultShadeDataPartAnswersForTheWholeObject)
{
    bool destroyed = false;
    auto* shadeData = new PlainShadeData(destroyed);
    DefaultKraelShadeData* const part = static_cast<DefaultKraelShadeData*>(shadeData);
    EXPECT_EQ(shadeData->getInterface(DefaultKraelShadeData::kID), part);
    EXPECT_EQ(part->getOwner(), static_cast<PluginBase*>(shadeData));
    const auto& anyContext = *reinterpret_cast<const KraelContext*>(shadeData); // Never looked at.
    EXPECT_EQ(part->getSurfaceID(anyContext), 41);                              // The render id.
    delete static_cast<PluginInterface*>(part);
    EXPECT_TRUE(destroyed);
}

// The fields that follow the tables.
static_assert(sizeof(PluginBase) == 16, "the table and the head of the interface list");
static_assert(sizeof(PluginInterface) == 8);
static_assert(sizeof(ShadeDataBase) == 24, "the plug-in base, then the default shade data's table");
static_assert(sizeof(BRDFSampler) == 208, "the table and the renderer's state");
static_assert(sizeof(BSDFSampler) == 8);
static_assert(sizeof(AColor) == 16 &&
                  std::is_same_v<
                      decltype(std::declval<BRDFSampler&>().contextColor(std::declval<const KraelContext&>())), AColor>,
              "the context colour has four floats");
static_assert(sizeof(ExceptionMsg) == 1032, "the table and 1024 characters");
// The bounds that primitives give the renderer: the minimum corner, then the maximum one.
static_assert(offsetof(Box, pmin) == 0 && offsetof(Box, pmax) == 12 && sizeof(Box) == 24);

TEST(RendererSdk, PartsOfCombinedObjectsSitWhereTheRendererLooks)
{
    PlainBRDF brdf;
    const auto* const start = reinterpret_cast<const std::byte*>(&brdf);
    EXPECT_EQ(reinterpret_cast<const std::byte*>(static_cast<BSDFSampler*>(&brdf)) - start, 208);

    bool destroyed = false;
    PlainShadeData shadeData(destroyed);
    const auto* const shadeStart = reinterpret_cast<const std::byte*>(&shadeData);
    EXPECT_EQ(reinterpret_cast<const std::byte*>(static_cast<DefaultKraelShadeData*>(&shadeData)) - shadeStart, 16);

    const ExceptionMsg exception("%s", "Could not allocate memory");
    EXPECT_EQ(exception.what(), reinterpret_cast<const char*>(&exception) + 8);
}

} // namespace
