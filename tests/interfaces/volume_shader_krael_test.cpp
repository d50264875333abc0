// The volume as the renderer calls it: through the tables of the renderer's own base classes, one for each part of
// the object.

#include "shaders/volume_shader_krael.h"
#include "tests/interfaces/tables.h"
#include "tests/interfaces/volume_parts.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

// In each table checked here the destructor comes first. It takes one slot for the hosts and two
// entries in GCC's table, so a function behind it has a host slot one below GCC's index, before
// any entries of other parts are left out.
constexpr std::ptrdiff_t kDestructor = 0;

// Both parts begin alike: the destructor at 0, then four operations at 1 to 4, then the part's own
// from 5 on. The Shadeable rows name only the first of those four, but shadeHit at 5 fixes how
// many entries lie before it. Each part has a table of its own, so slot 5 means shadeHit in one
// and newBSDF in the other.
TEST(VolumeShaderKraelContract, KeepsTheSlotsOfTheShadeableAndBSDFParts)
{
    using S = KUtils::Shadeable;
    using B = KUtils::BSDFInterface;
    // The reserved functions are there to hold their places. Without reservedOperation1 at 6,
    // getGeomClassName and isOpaque would move down to 6 and 7, and a caller of slot 7 would take
    // an int for a string pointer. reservedQuery1 is the last entry of its table; without it the
    // length would be 7 and a call of slot 7 would read past the end.
    expectSlots({
        {"Shadeable::getInterface", 1,
         hostSlotOf(withSignature<PluginInterface*(InterfaceID)>(&S::getInterface), kDestructor)},
        {"Shadeable::shadeHit", 5, hostSlotOf(withSignature<void(KUtils::KraelContext&)>(&S::shadeHit), kDestructor)},
        {"Shadeable: empty", 6, hostSlotOf(withSignature<void()>(&S::reservedOperation1), kDestructor)},
        {"Shadeable::getGeomClassName", 7,
         hostSlotOf(withSignature<const char*() const>(&S::getGeomClassName), kDestructor)},
        {"Shadeable: the any-hit test's answer", 8, hostSlotOf(withSignature<int() const>(&S::isOpaque), kDestructor)},
        {"the shadeable part's length", 9, hostTableLength<S>(kDestructor)},
        {"BSDFInterface::getInterfaceID", 1,
         hostSlotOf(withSignature<InterfaceID() const>(&B::getInterfaceID), kDestructor)},
        {"BSDFInterface::getOwner", 2, hostSlotOf(withSignature<PluginBase*()>(&B::getOwner), kDestructor)},
        {"BSDFInterface::getInterfaceName", 3,
         hostSlotOf(withSignature<const char*() const>(&B::getInterfaceName), kDestructor)},
        {"BSDFInterface::release", 4, hostSlotOf(withSignature<void*()>(&B::release), kDestructor)},
        {"BSDFInterface::newBSDF", 5,
         hostSlotOf(withSignature<KUtils::BSDFSampler*(const KUtils::KraelContext&)>(&B::newBSDF), kDestructor)},
        {"BSDFInterface::deleteBSDF", 6,
         hostSlotOf(withSignature<void(const KUtils::KraelContext&, KUtils::BSDFSampler*)>(&B::deleteBSDF),
                    kDestructor)},
        {"BSDFInterface: answers 0", 7, hostSlotOf(withSignature<int() const>(&B::reservedQuery1), kDestructor)},
        {"the BSDF part's length", 8, hostTableLength<B>(kDestructor)},
    });
}

// The renderer asks the volume's shade instance for one of its three interfaces by id and calls that part's table;
// each part's operations follow the four of every interface.
TEST(VolumeShaderKraelContract, ShadeInstanceKeepsTheSlotsOfEachInterfacePart)
{
    using Base = KUtils::KraelShadeInstance;
    using D = KUtils::DefaultKraelShadeInstance;
    using O = KUtils::ObjectShadeInstance;
    using R = KUtils::ReferencedSurface;
    using S = VolumeShaderKrael::ShadeInst;
    // Slots start anew in each part's table, so getHitPoint, getObjectPoint and getSurfacePoint
    // all have slot 5. The base part has 5 entries, the destructor and the four common operations;
    // an entry added there would push the first operation of all three parts to 6. The four
    // conversions at 6 to 9 have one and the same signature, so withSignature cannot tell them
    // apart: if two of them were exchanged, everything would still compile and only the slot rows
    // would fail.
    expectSlots({
        {"ShadeInst::getInterface", 1,
         hostSlotOf(withSignature<PluginInterface*(InterfaceID)>(&S::getInterface), kDestructor)},
        {"the base part's length", 5, hostTableLength<Base>(kDestructor)},
        {"getHitPoint", 5,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&D::getHitPoint), kDestructor)},
        {"getShadingNormal", 6,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&D::getShadingNormal),
                    kDestructor)},
        {"getContextColor", 7,
         hostSlotOf(withSignature<KUtils::Color(const KUtils::KraelContext&) const>(&D::getContextColor), kDestructor)},
        {"getGeometricNormal", 8,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&D::getGeometricNormal),
                    kDestructor)},
        {"the default part's length", 9, hostTableLength<D>(kDestructor)},
        {"getObjectPoint", 5,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&O::getObjectPoint), kDestructor)},
        {"worldToLocalVector", 6,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&, const KUtils::Vector&) const>(
                        &O::worldToLocalVector),
                    kDestructor)},
        {"worldToLocalPoint", 7,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&, const KUtils::Vector&) const>(
                        &O::worldToLocalPoint),
                    kDestructor)},
        {"localToWorldVector", 8,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&, const KUtils::Vector&) const>(
                        &O::localToWorldVector),
                    kDestructor)},
        {"localToWorldPoint", 9,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&, const KUtils::Vector&) const>(
                        &O::localToWorldPoint),
                    kDestructor)},
        {"getHitVelocity", 10,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&O::getHitVelocity), kDestructor)},
        {"getWorldPoint", 11,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&O::getWorldPoint), kDestructor)},
        {"the object part's length", 12, hostTableLength<O>(kDestructor)},
        {"getSurfacePoint", 5,
         hostSlotOf(withSignature<KUtils::Vector(const KUtils::KraelContext&) const>(&R::getSurfacePoint),
                    kDestructor)},
        {"the surface part's length", 6, hostTableLength<R>(kDestructor)},
    });
}

// The volume's three functions of its own follow the primitive's 21 slots. GCC puts the volume's overrides of its other
// parts' operations in the primitive's table too, some of them before those three; the hosts' compiler does not.
TEST(VolumeShaderKraelContract, AddsItsOwnThreeFunctionsBehindThePrimitivesSlots)
{
    using V = VolumeShaderKrael;
    // GCC's indices of the eight overrides that have no entry in the hosts' version of this table.
    // They have to go to each hostSlotOf and hostTableLength call below, or GCC's extra entries
    // would be counted as slots. For a function with k of them before it, GCC's index is the host
    // slot plus k, plus one for the second destructor entry.
    const auto otherParts = volumeOverridesOfOtherParts();
    // The primitive's slots run from 0 to 20, so the volume's own functions get 21, 22 and 23 and
    // the length is 24. The rows from intersect on hold operations at slots below 21, which the
    // volume's own declarations must not move. A new virtual function of the volume belongs behind
    // bindRenderInstance, where it changes the length alone; before it, it would shift slots that
    // the renderer already calls.
    expectSlots({
        {"shadeAsSurface", 21,
         hostSlotOf(withSignature<void(KUtils::KraelContext&)>(&V::shadeAsSurface), kDestructor, otherParts)},
        {"acceptsShading", 22,
         hostSlotOf(withSignature<bool(const KUtils::KraelContext&) const>(&V::acceptsShading), kDestructor,
                    otherParts)},
        {"bindRenderInstance", 23,
         hostSlotOf(withSignature<void(KUtils::KraelContext*)>(&V::bindRenderInstance), kDestructor, otherParts)},
        {"the primitive part's length", 24, hostTableLength<V>(kDestructor, otherParts)},
        {"intersect", 14, hostSlotOf(withSignature<int(KUtils::Ray&)>(&V::intersect), kDestructor, otherParts)},
        {"getPrimitiveType", 15,
         hostSlotOf(withSignature<uint32_t() const>(&V::getPrimitiveType), kDestructor, otherParts)},
        {"getBBox", 16, hostSlotOf(withSignature<void(KUtils::Box&) const>(&V::getBBox), kDestructor, otherParts)},
        {"splitBBox", 18,
         hostSlotOf(withSignature<void(int, float, KUtils::Box&, KUtils::Box&) const>(&V::splitBBox), kDestructor,
                    otherParts)},
    });
}

} // namespace
