// The particle shader as the main plug-in drives it: its interface and the data block behind it.
#include "max/particles/particle_shader_3dsmax.h"
#include "shaders/particles/particle_shader_krael.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "tests/interfaces/volume_parts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using namespace Interfaces;

// The record that the main plug-in may attach for the shutter: three ints.
constexpr Field kMotionBlurTable[] = {{"on", 0, 4}, {"start", 4, 4}, {"end", 8, 4}};
constexpr Field kMotionBlurFields[] = {INTERFACE_MEMBER(CachedMotionBlur, on),
                                       INTERFACE_MEMBER(CachedMotionBlur, start),
                                       INTERFACE_MEMBER(CachedMotionBlur, end)};
static_assert(sameFields(kMotionBlurTable, kMotionBlurFields));
static_assert(sizeof(CachedMotionBlur) == 12);

// Pointers of 8 bytes, the time as an int, the two map transforms as 12 floats and the box as 6.
constexpr Field kDataTable[] = {
    {"node", 0, 8},       {"hostData", 8, 8},     {"motionBlurOverride", 16, 8}, {"maps", 24, 24},
    {"time", 48, 4},      {"mapToWorld", 52, 48}, {"mapToObject", 100, 48},      {"mapBox", 148, 24},
    {"progress", 176, 8}, {"host", 184, 8},       {"fireLightInstance", 192, 8},
};
constexpr Field kDataFields[] = {
    INTERFACE_MEMBER(ParticleShaderMaxData, node),
    INTERFACE_MEMBER(ParticleShaderMaxData, hostData),
    INTERFACE_MEMBER(ParticleShaderMaxData, motionBlurOverride),
    INTERFACE_MEMBER(ParticleShaderMaxData, maps),
    INTERFACE_MEMBER(ParticleShaderMaxData, time),
    INTERFACE_MEMBER(ParticleShaderMaxData, mapToWorld),
    INTERFACE_MEMBER(ParticleShaderMaxData, mapToObject),
    INTERFACE_MEMBER(ParticleShaderMaxData, mapBox),
    INTERFACE_MEMBER(ParticleShaderMaxData, progress),
    INTERFACE_MEMBER(ParticleShaderMaxData, host),
    INTERFACE_MEMBER(ParticleShaderMaxData, fireLightInstance),
};
static_assert(std::size(kDataTable) == std::size(kDataFields));
static_assert(sameFields(kDataTable, kDataFields));
// The bridge keeps its own fields behind those that the main plug-in knows.
static_assert(offsetof(ParticleShaderMaxData, collectSettings) >= 200);

TEST(IParticleShader3dsMax, KeepsTheSlotOrderThatTheMainPluginCallsThrough)
{
    using I = IParticleShader3dsMax;
    // Slot 0 is the destructor; reading its neighbour's slot shows that it is there. Each operation has the
    // signature that the main plug-in calls; slot 15 is the volume shader's motion-blur query, with the same record.
    constexpr std::ptrdiff_t kDestructor = 0;
    const auto slot = [](auto member) { return hostSlotOf(member, kDestructor); };
    expectSlots({
        {"getVolumeShader", 1, slot(withSignature<VolumeShader*()>(&I::getVolumeShader))},
        {"getParticleRendData", 2, slot(withSignature<ICindraFXParticleRendData*()>(&I::getParticleRendData))},
        {"getData", 3, slot(withSignature<ParticleShaderMaxData&()>(&I::getData))},
        {"getParticleShaderCommon", 4, slot(withSignature<ParticleShaderCommon&()>(&I::getParticleShaderCommon))},
        {"releaseFrameData", 5, slot(withSignature<void()>(&I::releaseFrameData))},
        {"printToRenderLog", 6, slot(withSignature<void(const char*)>(&I::printToRenderLog))},
        {"readNodeProperties", 7, slot(withSignature<void(INode&)>(&I::readNodeProperties))},
        {"getRenderFlags", 8, slot(withSignature<void(bool*, bool*)>(&I::getRenderFlags))},
        {"createFireLightInstance", 9, slot(withSignature<KUtils::KRenderInstance*()>(&I::createFireLightInstance))},
        {"getRenderObject", 10, slot(withSignature<KUtils::KRenderObject*()>(&I::getRenderObject))},
        {"deleteRenderObject", 11, slot(withSignature<void()>(&I::deleteRenderObject))},
        {"buildFrame", 12, slot(withSignature<void(TimeValue)>(&I::buildFrame))},
        {"updateTransforms", 13, slot(withSignature<void()>(&I::updateTransforms))},
        {"computeBBox", 14, slot(withSignature<void()>(&I::computeBBox))},
        {"acquireMotionBlurSettings", 15,
         slot(withSignature<bool(TimeValue, INode*, const CachedMotionBlur*, TimeValue&, TimeValue&, bool&)>(
             &I::acquireMotionBlurSettings))},
        {"checkCameraType", 16, slot(withSignature<void()>(&I::checkCameraType))},
        {"table length", 17, hostTableLength<I>(kDestructor)},
    });
    EXPECT_EQ(compilerSlotOf(&I::getVolumeShader), 2) << "the destructor takes the two entries before it";
}

// The main plug-in reads the built particles through the shader's third part. The shader's own overrides of its other
// parts' operations add nothing to the primitive's table, where the hosts' compiler gives them no entry.
TEST(ParticleShaderKraelContract, KeepsTheParticleDataSlotsAndThePrimitivesTable)
{
    using D = ICindraFXParticleRendData;
    using P = ParticleShaderKrael;
    constexpr std::ptrdiff_t kDestructor = 0;
    const auto volumeParts = volumeOverridesOfOtherParts();
    std::vector<std::ptrdiff_t> otherParts(volumeParts.begin(), volumeParts.end());
    otherParts.insert(otherParts.end(), {compilerSlotOf(&P::getParticleCount), compilerSlotOf(&P::hasChannel),
                                         compilerSlotOf(&P::getChannel), compilerSlotOf(&P::getDiffuseColor),
                                         compilerSlotOf(&P::ignoresVolume), compilerSlotOf(&P::shade),
                                         compilerSlotOf(&P::shadeStoredPoint), compilerSlotOf(&P::shadeIsosurface)});
    expectSlots({
        {"getParticleCount", 1, hostSlotOf(withSignature<int() const>(&D::getParticleCount), kDestructor)},
        {"hasChannel", 2, hostSlotOf(withSignature<bool(const char*) const>(&D::hasChannel), kDestructor)},
        {"getChannel", 3, hostSlotOf(withSignature<bool(const char*, void*) const>(&D::getChannel), kDestructor)},
        {"the particle data's length", 4, hostTableLength<D>(kDestructor)},
        {"bindRenderInstance", 23,
         hostSlotOf(withSignature<void(KUtils::KraelContext*)>(&P::bindRenderInstance), kDestructor, otherParts)},
        {"the primitive part's length", 24, hostTableLength<P>(kDestructor, otherParts)},
    });
}

} // namespace
