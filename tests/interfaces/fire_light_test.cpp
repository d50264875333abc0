// The fire lights as the renderer and 3ds Max call them: the light descriptor that the main plug-in gets and frees,
// its renderer side, and the samplers that the renderer asks it for.
#include "max/lights/fire_light_instance.h"
#include "max/lights/fire_lights_max.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace Interfaces;

/// Every table here has the destructor at its head.
constexpr std::ptrdiff_t kDestructor = 0;

// The parameter type is deduced from the member pointer, which fails for the bare name of an
// overloaded function. Callers therefore name one overload first, through withSignature or a cast.
// This helper fits only tables without repeated overrides; the KRenderLight test hides it with a
// lambda of the same name that takes those into account.
template <class Function>
std::ptrdiff_t slot(Function member)
{
    return hostSlotOf(member, kDestructor);
}

// The table of FireLightsKrael continues that of LightInterface: slots 1 to 18 come from the
// interface, 19 to 21 are its own. The two lengths count the destructor too, so 1 + 18 = 19 and 19
// + 3 = 22. A new virtual in LightInterface would shift the last three and fail both lengths.
// Labels such as "answers 0" are only text here: no function is called, so the answers themselves
// go unchecked.
TEST(FireLightsKrael, KeepsTheSlotsOfTheRenderersLightAndItsOwn)
{
    using L = KUtils::LightInterface;
    using F = FireLightsKrael;
    using KUtils::KraelContext;
    // The first row below expects the same function at slot 1. This build's table starts with two
    // destructor entries and the hosts' with one, so here a compiler slot is one higher than the
    // host's.
    EXPECT_EQ(compilerSlotOf(&L::getInterfaceID), 2) << "the destructor takes the two entries before it";
    // Each with the signature that the renderer calls; slot 5 answers a colour by value.
    expectSlots({
        {"interface id", 1, slot(withSignature<InterfaceID() const>(&L::getInterfaceID))},
        {"owner", 2, slot(withSignature<PluginBase*()>(&L::getOwner))},
        {"interface name", 3, slot(withSignature<const char*() const>(&L::getInterfaceName))},
        {"release", 4, slot(withSignature<void*()>(&L::release))},
        {"computeLighting", 5,
         slot(withSignature<KUtils::Color(KraelContext&, KUtils::BRDFSampler&, bool)>(&L::computeLighting))},
        {"answers 0", 6, slot(withSignature<int32_t()>(&L::reservedQuery1))},
        {"getCausticsSamples", 7, slot(withSignature<int32_t() const>(&L::getCausticsSamples))},
        {"sampleLight", 8, slot(withSignature<bool(KraelContext&, float)>(&L::sampleLight))},
        {"writes 1e18 twice", 9, slot(withSignature<void(float&, float&)>(&L::reservedOperation1))},
        {"writes one value", 10, slot(withSignature<void(float&)>(&L::reservedOperation2))},
        {"newSampler", 11, slot(withSignature<KUtils::LightSampler*(KraelContext&)>(&L::newSampler))},
        {"releaseSampler", 12, slot(withSignature<void(KraelContext&, KUtils::LightSampler*)>(&L::releaseSampler))},
        {"answers 1", 13, slot(withSignature<int32_t()>(&L::reservedQuery2))},
        {"addRenderChannel", 14, slot(withSignature<void(int32_t)>(&L::addRenderChannel))},
        {"getRenderChannelsCount", 15, slot(withSignature<int32_t() const>(&L::getRenderChannelsCount))},
        {"getRenderChannel", 16, slot(withSignature<int32_t(int32_t) const>(&L::getRenderChannel))},
        {"answers -1", 17, slot(withSignature<int32_t()>(&L::reservedQuery3))},
        {"does nothing", 18, slot(withSignature<void()>(&L::reservedOperation3))},
        {"affects", 19, slot(withSignature<bool(const KraelContext&) const>(&F::affects))},
        {"ownVolume", 20, slot(withSignature<const void*() const>(&F::ownVolume))},
        {"lightIdentity", 21, slot(withSignature<const void*() const>(&F::lightIdentity))},
        {"the renderer's table length", 19, hostTableLength<L>(kDestructor)},
        {"the fire lights' table length", 22, hostTableLength<FireLightsKrael>(kDestructor)},
    });
}

// Callers reach both sampler types by slot number alone, so reordering their virtual declarations
// would still compile and yet send a call to the wrong function.
TEST(FireLightsKrael, KeepsTheSlotsOfTheRenderersSamplers)
{
    using S = KUtils::LightSampler;
    // The length row catches what the others can't: a virtual added after slot 8 leaves each named
    // slot as it was but makes the table longer than 8 functions plus the destructor.
    expectSlots({
        {"eval", 1, slot(withSignature<KUtils::LightContribution(KUtils::KraelContext&, float)>(&S::eval))},
        {"answers 0", 2, slot(withSignature<int32_t()>(&S::reservedQuery1))},
        {"prepareShadowContext", 3,
         slot(withSignature<KUtils::KraelContext*(KUtils::KraelContext&, int32_t&, KUtils::LightSampleFlags&)>(
             &S::prepareShadowContext))},
        {"sample", 4, slot(withSignature<float(KUtils::RaySpan&, float)>(&S::sample))},
        {"getContribution", 5,
         slot(withSignature<void(const KUtils::KraelContext&, KUtils::LightContribution&)>(&S::getContribution))},
        {"answers 1e18", 6, slot(withSignature<float()>(&S::reservedQuery2))},
        {"answers 1e18 too", 7, slot(withSignature<float()>(&S::reservedQuery3))},
        {"writes 0.5", 8, slot(withSignature<void(float&)>(&S::reservedOperation1))},
        {"table length", 9, hostTableLength<S>(kDestructor)},
    });
    using A = KUtils::AdaptiveColorSampler;
    // A separate, shorter table with two functions after the destructor, hence the length of 3.
    expectSlots({
        {"sample", 1,
         slot(withSignature<KUtils::Color(float, KUtils::KraelContext&, KUtils::KraelContext&)>(&A::sample))},
        {"scaleResult", 2, slot(withSignature<void(float)>(&A::scaleResult))},
        {"table length", 3, hostTableLength<A>(kDestructor)},
    });
}

// One table grows along the chain of bases: slot 1 is from InterfaceServer, 2 to 5 from LightDesc
// and 6 to 10 from ObjLightDesc. A virtual inserted in one of them moves the slots of those after
// it. The rows speak for FireLightsKraelMax because ObjLightDesc sits at its start, which the last
// test checks.
TEST(FireLightsKraelMax, KeepsTheSlotsOf3dsMaxsLightDescriptor)
{
    // GetInterface is picked by a cast to the exact member type, so the row means the overload
    // that takes an Interface_ID.
    expectSlots({
        {"GetInterface", 1,
         slot(static_cast<void* (InterfaceServer::*)(Interface_ID)>(&InterfaceServer::GetInterface))},
        {"DeleteThis", 2, slot(withSignature<void()>(&LightDesc::DeleteThis))},
        {"answers 0", 3, slot(withSignature<const ExclList*()>(&LightDesc::GetExclList))},
        {"Illuminate", 4,
         slot(withSignature<bool(ShadeContext&, const Point3&, Color&, Point3&, float&, float&)>(
             &LightDesc::Illuminate))},
        {"LightPosition", 5, slot(withSignature<Point3()>(&LightDesc::LightPosition))},
        {"answers 0 too", 6, slot(withSignature<int()>(&ObjLightDesc::reservedQuery1))},
        {"Update", 7, slot(withSignature<int(TimeValue)>(&ObjLightDesc::Update))},
        {"UpdateGlobalLightLevel", 8, slot(withSignature<void(const Color&)>(&ObjLightDesc::UpdateGlobalLightLevel))},
        {"UpdateViewDepParams", 9, slot(withSignature<int(const Matrix3&)>(&ObjLightDesc::UpdateViewDepParams))},
        {"does nothing", 10, slot(withSignature<void()>(&ObjLightDesc::reservedOperation1))},
        {"table length", 11, hostTableLength<ObjLightDesc>(kDestructor)},
    });
}

// KRenderLight has two bases with tables of their own. This test covers the first table, with
// BaseInterface's functions up to slot 9 and KRenderLight's own from 10 to 14. The LightInterface
// part has a second table, whose order the first test holds.
TEST(FireLightsKraelMax, KeepsTheSlotsOfTheRendererHostsLight)
{
    using R = KUtils::KRenderLight;
    // Its overrides of the light interface's operations, which only that interface's table holds for the hosts.
    const std::ptrdiff_t repeated[] = {compilerSlotOf(&R::getOwner), compilerSlotOf(&R::addRenderChannel),
                                       compilerSlotOf(&R::getRenderChannelsCount),
                                       compilerSlotOf(&R::getRenderChannel)};
    // The compiler here gives these overrides extra entries in the first table, and they have to
    // be discounted along with the second destructor entry. If all four came before renderBegin,
    // for example, its compiler slot would be 15, and 15 - 1 - 4 gives the host's 10. An override
    // of another LightInterface operation in KRenderLight must join the list, or the slots behind
    // it come out one too high.
    const auto slot = [&repeated](auto member) { return hostSlotOf(member, kDestructor, repeated); };
    expectSlots({
        {"GetInterface", 1,
         slot(static_cast<void* (InterfaceServer::*)(Interface_ID)>(&InterfaceServer::GetInterface))},
        {"GetID", 2, slot(withSignature<Interface_ID()>(&BaseInterface::GetID))},
        {"answers 0", 3, slot(withSignature<void*()>(&BaseInterface::reservedQuery1))},
        {"answers false", 4, slot(withSignature<bool()>(&BaseInterface::reservedQuery2))},
        {"does nothing", 5, slot(withSignature<void()>(&BaseInterface::reservedOperation1))},
        {"answers itself", 6, slot(withSignature<BaseInterface*()>(&BaseInterface::reservedQuery3))},
        {"does nothing too", 7, slot(withSignature<void()>(&BaseInterface::reservedOperation2))},
        {"does nothing either", 8, slot(withSignature<void()>(&BaseInterface::reservedOperation3))},
        {"answers null", 9, slot(withSignature<BaseInterface*()>(&BaseInterface::reservedQuery4))},
        {"before the first ray", 10, slot(withSignature<void(KUtils::KraelCore*)>(&R::renderBegin))},
        {"does nothing at 11", 11, slot(withSignature<void()>(&R::reservedOperation4))},
        {"does nothing at 12", 12, slot(withSignature<void()>(&R::reservedOperation5))},
        {"answers 0 at 13", 13, slot(withSignature<int32_t()>(&R::reservedQuery5))},
        {"answers 0 at 14", 14, slot(withSignature<int32_t()>(&R::reservedQuery6))},
        {"table length", 15, hostTableLength<R>(kDestructor, repeated)},
    });
}

// Rows 1 to 24 are looked up through LightKraelInstanceMax, but the length is measured on
// KRenderInstance. Virtuals that the instance class adds for itself thus don't affect the expected
// 25, which is 24 functions and the destructor.
TEST(LightKraelInstanceMax, KeepsTheSlotsOfTheRendererHostsInstance)
{
    using I = LightKraelInstanceMax;
    EXPECT_EQ(compilerSlotOf(&I::Next), 2) << "the destructor takes the two entries before it";
    // Several neighbours share a signature, such as renderBegin and frameBegin, or frameEnd and
    // renderEnd. For these the type can't reveal a swap; only the slot number does.
    expectSlots({
        {"Next", 1, slot(withSignature<KUtils::KRenderInstance*()>(&I::Next))},
        {"meshValidity", 2, slot(withSignature<Interval() const>(&I::meshValidity))},
        {"NumLights", 3, slot(withSignature<int()>(&I::NumLights))},
        {"Light", 4, slot(withSignature<LightDesc*(int)>(&I::Light))},
        {"CastsShadowsFrom", 5, slot(withSignature<bool(const ObjLightDesc&)>(&I::CastsShadowsFrom))},
        {"GetINode", 6, slot(withSignature<INode*()>(&I::GetINode))},
        {"GetEvalObject", 7, slot(withSignature<Object*()>(&I::GetEvalObject))},
        {"MtlRequirements", 8, slot(withSignature<uint32_t(int, int)>(&I::MtlRequirements))},
        {"a face's vector", 9, slot(withSignature<Point3(int)>(&I::faceQuery1))},
        {"another face vector", 10, slot(withSignature<Point3(int)>(&I::faceQuery2))},
        {"three normals", 11, slot(withSignature<void(int, Point3*)>(&I::faceNormals))},
        {"a zero vector", 12, slot(withSignature<Point3(int)>(&I::faceQuery3))},
        {"three points", 13, slot(withSignature<void(int, Point3*)>(&I::facePoints1))},
        {"three more points", 14, slot(withSignature<void(int, Point3*)>(&I::facePoints2))},
        {"a zero", 15, slot(withSignature<int(int)>(&I::faceQuery4))},
        {"GetMtl", 16, slot(withSignature<Mtl*(int)>(&I::GetMtl))},
        {"renderBegin", 17, slot(withSignature<void(TimeValue, KUtils::KraelCore*)>(&I::renderBegin))},
        {"frameBegin", 18, slot(withSignature<void(TimeValue, KUtils::KraelCore*)>(&I::frameBegin))},
        {"registerPrimitive", 19, slot(withSignature<void(KUtils::KraelCore*)>(&I::registerPrimitive))},
        {"frameEnd", 20, slot(withSignature<void(KUtils::KraelCore*)>(&I::frameEnd))},
        {"renderEnd", 21, slot(withSignature<void(KUtils::KraelCore*)>(&I::renderEnd))},
        {"sampleDisplacementMap", 22, slot(withSignature<void()>(&I::sampleDisplacementMap))},
        {"compileDisplacementMap", 23, slot(withSignature<void()>(&I::compileDisplacementMap))},
        {"updateIPRState", 24, slot(withSignature<void()>(&I::updateIPRState))},
        {"the host's table length", 25, hostTableLength<KUtils::KRenderInstance>(kDestructor)},
    });
}

// Checks the layout on a real object, as the expected order is ObjLightDesc, then KRenderLight
// with its two bases, then FireLightsKrael. Reordering the base list of FireLightsKraelMax breaks
// it.
TEST(FireLightsKraelMax, PutsItsBasesInTheOrderThatTheHostsCastTo)
{
    // The main plug-in frees the descriptor through the destructor of its first base.
    const std::unique_ptr<ObjLightDesc> descriptor(new FireLightsKraelMax(nullptr, nullptr));
    auto* lights = static_cast<FireLightsKraelMax*>(descriptor.get());
    // Gives the byte offset of a base within the object. Callers must cast to the base before
    // passing the pointer, since the cast applies the offset and the conversion to void* then
    // drops the type.
    const auto at = [lights](const void* part) {
        return reinterpret_cast<std::uintptr_t>(part) - reinterpret_cast<std::uintptr_t>(lights);
    };
    EXPECT_EQ(at(static_cast<ObjLightDesc*>(lights)), 0u);
    const std::uintptr_t renderLight = at(static_cast<KUtils::KRenderLight*>(lights));
    // A lower bound, not an exact offset, because alignment may leave a gap between the two bases.
    EXPECT_GE(renderLight, sizeof(ObjLightDesc));
    // The inner cast says which LightInterface part is meant, as FireLightsKrael's table starts
    // with that interface's slots too. Here the offset is exact: the interface follows
    // BaseInterface directly.
    EXPECT_EQ(at(static_cast<KUtils::LightInterface*>(static_cast<KUtils::KRenderLight*>(lights))),
              renderLight + sizeof(BaseInterface));
    EXPECT_GE(at(static_cast<FireLightsKrael*>(lights)), renderLight + sizeof(KUtils::KRenderLight));
    // GetInterface answers an untyped pointer, so no compiler adjustment happens at the caller. It
    // must already point to the KRenderLight part; the address of the whole object would be off by
    // renderLight bytes.
    EXPECT_EQ(lights->GetInterface(KUtils::KRenderLight::kInterfaceId), static_cast<KUtils::KRenderLight*>(lights));
}

} // namespace
