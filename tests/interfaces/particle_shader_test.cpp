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
    // Slot 0 is the destructor; reading its neighbour's slot shows that it is there.
    constexpr std::ptrdiff_t kDestructor = 0;
    expectSlots({
        {"getVolumeShader", 1, hostSlotOf(&I::getVolumeShader, kDestructor)},
        {"getParticleRendData", 2, hostSlotOf(&I::getParticleRendData, kDestructor)},
        {"getData", 3, hostSlotOf(&I::getData, kDestructor)},
        {"getParticleShaderCommon", 4, hostSlotOf(&I::getParticleShaderCommon, kDestructor)},
        {"releaseFrameData", 5, hostSlotOf(&I::releaseFrameData, kDestructor)},
        {"printToRenderLog", 6, hostSlotOf(&I::printToRenderLog, kDestructor)},
        {"readNodeProperties", 7, hostSlotOf(&I::readNodeProperties, kDestructor)},
        {"getRenderFlags", 8, hostSlotOf(&I::getRenderFlags, kDestructor)},
        {"createFireLightInstance", 9, hostSlotOf(&I::createFireLightInstance, kDestructor)},
        {"getRenderObject", 10, hostSlotOf(&I::getRenderObject, kDestructor)},
        {"deleteRenderObject", 11, hostSlotOf(&I::deleteRenderObject, kDestructor)},
        {"buildFrame", 12, hostSlotOf(&I::buildFrame, kDestructor)},
        {"updateTransforms", 13, hostSlotOf(&I::updateTransforms, kDestructor)},
        {"computeBBox", 14, hostSlotOf(&I::computeBBox, kDestructor)},
        {"acquireMotionBlurSettings", 15, hostSlotOf(&I::acquireMotionBlurSettings, kDestructor)},
        {"checkCameraType", 16, hostSlotOf(&I::checkCameraType, kDestructor)},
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
        {"getParticleCount", 1, hostSlotOf(&D::getParticleCount, kDestructor)},
        {"hasChannel", 2, hostSlotOf(&D::hasChannel, kDestructor)},
        {"getChannel", 3, hostSlotOf(&D::getChannel, kDestructor)},
        {"the particle data's length", 4, hostTableLength<D>(kDestructor)},
        {"bindRenderInstance", 23, hostSlotOf(&P::bindRenderInstance, kDestructor, otherParts)},
        {"the primitive part's length", 24, hostTableLength<P>(kDestructor, otherParts)},
    });
}

} // namespace
