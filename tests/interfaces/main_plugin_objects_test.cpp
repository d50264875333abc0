// Objects that the main plug-in makes and the bridge calls through their tables: a particle system's reader, the
// displacement of a liquid's surface and the atmospheric effect. The main plug-in is built elsewhere, against these
// slot orders, so a virtual function declared out of place here reaches another function there.

#include "max/main_plugin/host_volume_atmospheric.h"
#include "shaders/particles/particle_source.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

using namespace Interfaces;

// The getters take the particle's index and a place for the value; only the age getter answers whether it wrote.
using System = HostParticleSystem;
static_assert(std::is_same_v<decltype(&System::getPosition), void (System::*)(int, KUtils::Vector*) const>);
static_assert(std::is_same_v<decltype(&System::getSize), void (System::*)(int, float*) const>);
static_assert(std::is_same_v<decltype(&System::getVelocity), void (System::*)(int, KUtils::Vector*) const>);
static_assert(std::is_same_v<decltype(&System::getId), void (System::*)(int, int32_t*) const>);
static_assert(std::is_same_v<decltype(&System::getAge), bool (System::*)(int, float*) const>);
// The owner's value, the time, the options, the one-thread answer and the index list.
static_assert(std::is_same_v<decltype(&System::getCollectCount),
                             int (System::*)(void*, double, int, bool&, CDRUtils::CdrArray<int>&)>);
static_assert(System::kPlainCount == 0);

TEST(HostParticleSystemInterface, KeepsTheMainPluginsSlotsWithItsReservedOnes)
{
    constexpr std::ptrdiff_t kDestructor = 0;
    expectSlots({
        {"preparePositions", 1,
         hostSlotOf(withSignature<void(double, CDRUtils::CdrParallel&)>(&System::preparePositions), kDestructor)},
        {"prepareSizes", 2,
         hostSlotOf(withSignature<void(double, CDRUtils::CdrParallel&)>(&System::prepareSizes), kDestructor)},
        {"prepareVelocities", 3,
         hostSlotOf(withSignature<void(double, CDRUtils::CdrParallel&)>(&System::prepareVelocities), kDestructor)},
        {"prepareIds", 4, hostSlotOf(withSignature<void(double)>(&System::prepareIds), kDestructor)},
        {"prepareAges", 5, hostSlotOf(withSignature<void(double)>(&System::prepareAges), kDestructor)},
        {"reservedAfterPrepare", 6, hostSlotOf(withSignature<void()>(&System::reservedAfterPrepare), kDestructor)},
        {"reservedBeforeVelocityQuery", 7,
         hostSlotOf(withSignature<void()>(&System::reservedBeforeVelocityQuery), kDestructor)},
        {"hasVelocities", 8, hostSlotOf(withSignature<bool() const>(&System::hasVelocities), kDestructor)},
        {"reservedBetweenQueries", 9, hostSlotOf(withSignature<void()>(&System::reservedBetweenQueries), kDestructor)},
        {"hasAges", 10, hostSlotOf(withSignature<bool() const>(&System::hasAges), kDestructor)},
        {"getPosition", 11,
         hostSlotOf(withSignature<void(int, KUtils::Vector*) const>(&System::getPosition), kDestructor)},
        {"getSize", 12, hostSlotOf(withSignature<void(int, float*) const>(&System::getSize), kDestructor)},
        {"getVelocity", 13,
         hostSlotOf(withSignature<void(int, KUtils::Vector*) const>(&System::getVelocity), kDestructor)},
        {"getId", 14, hostSlotOf(withSignature<void(int, int32_t*) const>(&System::getId), kDestructor)},
        {"getAge", 15, hostSlotOf(withSignature<bool(int, float*) const>(&System::getAge), kDestructor)},
        {"isValid", 16, hostSlotOf(withSignature<bool() const>(&System::isValid), kDestructor)},
        {"getName", 17, hostSlotOf(withSignature<void(CDRUtils::CdrString&) const>(&System::getName), kDestructor)},
        {"getCollectCount", 18,
         hostSlotOf(withSignature<int(void*, double, int, bool&, CDRUtils::CdrArray<int>&)>(&System::getCollectCount),
                    kDestructor)},
        {"beginCollect", 19, hostSlotOf(withSignature<void()>(&System::beginCollect), kDestructor)},
        {"endCollect", 20, hostSlotOf(withSignature<void()>(&System::endCollect), kDestructor)},
    });
    EXPECT_EQ(compilerSlotOf(&System::preparePositions), 2) << "the destructor takes the two entries before it";
}

// The transform and the rotation follow the table pointer, as 3ds Max's 4 x 3 and 3 x 3 matrices of floats; the
// sampler is the only virtual function. Its vector comes back through the caller's buffer, the hidden first argument
// of a function that returns a class, ahead of the vertical axis, the point, the option and the job.
constexpr Field kDisplacementTable[] = {{"transform", 8, 48}, {"rotation", 56, 36}};
INTERFACE_FIELD(HostDisplacement, kDisplacementTable, transform);
INTERFACE_FIELD(HostDisplacement, kDisplacementTable, rotation);
static_assert(fillsObject(kDisplacementTable, sizeof(HostDisplacement), 8));
static_assert(HostDisplacement::kDefaultSampleOption == -1.0f);

TEST(HostDisplacementInterface, HasTheSamplerAsItsOnlySlot)
{
    constexpr std::ptrdiff_t kNoDestructor = -1;
    expectSlots({
        {"sample", 0,
         hostSlotOf(
             withSignature<KUtils::Vector(int, const KUtils::Vector&, float, int) const>(&HostDisplacement::sample),
             kNoDestructor)},
        {"table length", 1, hostTableLength<HostDisplacement>(kNoDestructor)},
    });
}

TEST(HostVolumeAtmosphericInterface, KeepsTheSlotOrderThatTheAtmosphericShadingCallsThrough)
{
    using A = HostVolumeAtmospheric;
    using KUtils::Vector;
    constexpr std::ptrdiff_t kNoDestructor = -1;
    const auto slot = [](auto member) { return hostSlotOf(member, kNoDestructor); };
    expectSlots({
        {"mayIntersect", 0,
         slot(withSignature<bool(float, const Vector&, const Vector&, float) const>(&A::mayIntersect))},
        {"getRenderSettings", 1, slot(withSignature<const IParamBlock2*() const>(&A::getRenderSettings))},
        {"getShaders", 2, slot(withSignature<std::span<const A::ShaderEntry>() const>(&A::getShaders))},
        {"getVolumes", 3, slot(withSignature<std::span<VolumeShader* const>() const>(&A::getVolumes))},
        {"getBoxTree", 4, slot(withSignature<VolumeShaderBoxTree&()>(&A::getBoxTree))},
        {"getPower", 5, slot(withSignature<float() const>(&A::getPower))},
        {"table length", 6, hostTableLength<A>(kNoDestructor)},
    });
}

} // namespace
