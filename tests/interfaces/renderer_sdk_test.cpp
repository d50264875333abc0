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
        {"PluginInterface::getInterfaceID", hostSlotOf(&PluginInterface::getInterfaceID, kDestructor), 1},
        {"PluginInterface::getOwner", hostSlotOf(&PluginInterface::getOwner, kDestructor), 2},
        {"PluginInterface::getInterfaceName", hostSlotOf(&PluginInterface::getInterfaceName, kDestructor), 3},
        {"PluginInterface::release", hostSlotOf(&PluginInterface::release, kDestructor), 4},
        {"PluginBase::getInterface", hostSlotOf(&PluginBase::getInterface, kDestructor), 1},
        {"PluginBase::releaseInterface", hostSlotOf(&PluginBase::releaseInterface, kDestructor), 2},
        {"PluginBase::registerInterface", hostSlotOf(&PluginBase::registerInterface, kDestructor), 3},
        {"PluginBase::unregisterInterface", hostSlotOf(&PluginBase::unregisterInterface, kDestructor), 4},
        {"LightListInterface::getLightList", hostSlotOf(&LightListInterface::getLightList, kDestructor), 5},
    });
}

TEST(RendererSdk, ShadeDataKeepsTheSlotsOfBothTables)
{
    using Default = DefaultKraelShadeData;
    expectSlots({
        {"DefaultKraelShadeData::getRenderID", hostSlotOf(&Default::getRenderID, kDestructor), 5},
        {"DefaultKraelShadeData::getMaterialID", hostSlotOf(&Default::getMaterialID, kDestructor), 6},
        {"DefaultKraelShadeData::getLightSet", hostSlotOf(&Default::getLightSet, kDestructor), 7},
        {"DefaultKraelShadeData::reservedIdQuery1", hostSlotOf(&Default::reservedIdQuery1, kDestructor), 8},
        {"DefaultKraelShadeData::reservedIdQuery2", hostSlotOf(&Default::reservedIdQuery2, kDestructor), 9},
        {"DefaultKraelShadeData::reservedIdQuery3", hostSlotOf(&Default::reservedIdQuery3, kDestructor), 10},
        {"DefaultKraelShadeData::getSurfaceID", hostSlotOf(&Default::getSurfaceID, kDestructor), 11},
        {"DefaultKraelShadeData::reservedIdQuery4", hostSlotOf(&Default::reservedIdQuery4, kDestructor), 12},
        // The first table of ShadeDataBase continues the one of PluginBase.
        {"ShadeDataBase::getInterface", hostSlotOf(&ShadeDataBase::getInterface, kDestructor), 1},
        {"ShadeDataBase::getTextureCoordinates", hostSlotOf(&ShadeDataBase::getTextureCoordinates, kDestructor), 5},
        {"ShadeDataBase::getTextureDerivatives", hostSlotOf(&ShadeDataBase::getTextureDerivatives, kDestructor), 6},
        {"ShadeDataBase::getTextureFrame", hostSlotOf(&ShadeDataBase::getTextureFrame, kDestructor), 7},
        {"ShadeDataBase::getTextureNormal", hostSlotOf(&ShadeDataBase::getTextureNormal, kDestructor), 8},
        {"ShadeDataBase::reservedShadeQuery1", hostSlotOf(&ShadeDataBase::reservedShadeQuery1, kDestructor), 9},
        {"ShadeDataBase::reservedShadeQuery2", hostSlotOf(&ShadeDataBase::reservedShadeQuery2, kDestructor), 10},
        {"ShadeDataBase::reservedShadeQuery3", hostSlotOf(&ShadeDataBase::reservedShadeQuery3, kDestructor), 11},
        {"ShadeDataBase::getShadeDataKind", hostSlotOf(&ShadeDataBase::getShadeDataKind, kDestructor), 12},
        {"ShadeDataBase::getShadingFrame", hostSlotOf(&ShadeDataBase::getShadingFrame, kDestructor), 13},
        {"ShadeDataBase::reservedShadeQuery4", hostSlotOf(&ShadeDataBase::reservedShadeQuery4, kDestructor), 14},
    });
}

TEST(RendererSdk, ScatteringBasesKeepTheirSlots)
{
    expectSlots({
        {"BRDFSampler::diffuseResponse", hostSlotOf(&BRDFSampler::diffuseResponse, kDestructor), 1},
        {"BRDFSampler::contextColor", hostSlotOf(&BRDFSampler::contextColor, kDestructor), 2},
        {"BRDFSampler::lightResponse", hostSlotOf(&BRDFSampler::lightResponse, kDestructor), 3},
        {"BRDFSampler::eval", hostSlotOf(&BRDFSampler::eval, kDestructor), 4},
        {"BRDFSampler::scaleResult", hostSlotOf(&BRDFSampler::scaleResult, kDestructor), 5},
        {"BRDFSampler::lightEvaluated", hostSlotOf(&BRDFSampler::lightEvaluated, kDestructor), 6},
        {"BRDFSampler::lightSampleFactor", hostSlotOf(&BRDFSampler::lightSampleFactor, kDestructor), 7},
        {"BRDFSampler::traceForward", hostSlotOf(&BRDFSampler::traceForward, kDestructor), 8},
        {"BRDFSampler::reservedQuery1", hostSlotOf(&BRDFSampler::reservedQuery1, kDestructor), 9},
        {"BRDFSampler::transparency", hostSlotOf(&BRDFSampler::transparency, kDestructor), 10},
        {"BRDFSampler::passColor", hostSlotOf(&BRDFSampler::passColor, kDestructor), 11},
        {"BRDFSampler::complementColor", hostSlotOf(&BRDFSampler::complementColor, kDestructor), 12},
        {"BRDFSampler::spawnContext", hostSlotOf(&BRDFSampler::spawnContext, kDestructor), 13},
        {"BRDFSampler::sampleDirection", hostSlotOf(&BRDFSampler::sampleDirection, kDestructor), 14},
        {"BRDFSampler::reservedQuery2", hostSlotOf(&BRDFSampler::reservedQuery2, kDestructor), 15},
        {"BRDFSampler::reservedQuery3", hostSlotOf(&BRDFSampler::reservedQuery3, kDestructor), 16},
        {"BRDFSampler::reservedQuery4", hostSlotOf(&BRDFSampler::reservedQuery4, kDestructor), 17},
        {"BRDFSampler::emission", hostSlotOf(&BRDFSampler::emission, kDestructor), 18},
        {"BRDFSampler::clearIntPair", hostSlotOf(&BRDFSampler::clearIntPair, kDestructor), 19},
        {"BRDFSampler::reservedQuery5", hostSlotOf(&BRDFSampler::reservedQuery5, kDestructor), 20},
        {"BSDFSampler::getBRDFSampler", hostSlotOf(&BSDFSampler::getBRDFSampler, kDestructor), 1},
        {"BSDFSampler::traceBSDFForward", hostSlotOf(&BSDFSampler::traceBSDFForward, kDestructor), 2},
        {"BSDFSampler::getBSDFTransparency", hostSlotOf(&BSDFSampler::getBSDFTransparency, kDestructor), 3},
        {"BSDFSampler::getMedium", hostSlotOf(&BSDFSampler::getMedium, kDestructor), 4},
        {"ExceptionMsg::what", hostSlotOf(&ExceptionMsg::what, kDestructor), 1},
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
