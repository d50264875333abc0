// The volume shader as the main plug-in and the renderer's host see it: they call its virtual operations by their
// place in the table, and the main plug-in reads its fields by their offsets.

#include "tests/interfaces/contract_tables.h"
#include "volume/volume_shader.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;
using namespace Interfaces::Natural;

// The settings block, in the main plug-in's order.
constexpr Field kParamsFields[] = {
    field<int32_t>("sampler"),
    {"simpleColor", 4, 4, 3},
    field<float>("surflevel"),
    field<float>("hhfactor"),
    field<float>("smoketransp"),
    field<float>("stoptransp"),
    field<float>("skiptransp"),
    field<float>("rendstep"),
    field<float>("rendshadstep"),
    field<float>("difmul"),
    field<float>("transfext"),
    field<float>("transfown"),
    field<int32_t>("fire_opacity_mode"),
    field<float>("borderFade"),
    field<float>("displmul"),
    field<float>("play_speed"),
    field<float>("timeStep"),
    field<float>("velocityScale"),
    field<float>("bias"),
    field<int32_t>("noscatter"),
    field<float>("brdfscatter"),
    field<float>("brdfscatternogi"),
    field<float>("giLightScale"),
    field<float>("giMultiplier"),
    field<float>("shadowOpacityScale"),
    {"axisScale", 4, 4, 3},
    field<float>("shutterLength"),
    field<float>("shutterOffset"),
    field<int32_t>("bounces"),
    field<int32_t>("displ2d"),
    field<int32_t>("volnorm"),
    field<int32_t>("volzdepth"),
    field<float>("subred"),
    field<bool>("selfShadowLights"),
    field<float>("gridReduction"),
    field<float>("self_illum_map_min_pow"),
    field<int32_t>("al_decay"),
    field<int32_t>("channelUseMask"),
    field<bool>("diffuseFromColour"),
    field<float>("shad_strength"),
    field<float>("gammaMultiplier"),
    field<bool>("mbgrid"),
    field<int32_t>("mbsmooth"),
    field<int32_t>("optvolpass"),
    field<bool>("fadebylevel"),
    field<float>("displfade"),
    field<bool>("fadebyvel"),
    field<float>("displvelfade"),
    field<bool>("usefadeobj"),
    field<float>("displgeomfade"),
    field<bool>("motionBlur"),
    field<float>("emult"),
    field<float>("etmult"),
};

EXPECT_FIELD(VolumeShaderParams, kParamsFields, sampler);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, simpleColor);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, surflevel);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, hhfactor);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, smoketransp);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, stoptransp);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, skiptransp);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, rendstep);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, rendshadstep);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, difmul);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, transfext);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, transfown);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, fire_opacity_mode);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, borderFade);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, displmul);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, play_speed);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, timeStep);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, velocityScale);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, bias);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, noscatter);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, brdfscatter);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, brdfscatternogi);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, giLightScale);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, giMultiplier);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, shadowOpacityScale);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, axisScale);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, shutterLength);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, shutterOffset);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, bounces);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, displ2d);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, volnorm);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, volzdepth);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, subred);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, selfShadowLights);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, gridReduction);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, self_illum_map_min_pow);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, al_decay);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, channelUseMask);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, diffuseFromColour);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, shad_strength);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, gammaMultiplier);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, mbgrid);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, mbsmooth);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, optvolpass);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, fadebylevel);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, displfade);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, fadebyvel);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, displvelfade);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, usefadeobj);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, displgeomfade);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, motionBlur);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, emult);
EXPECT_FIELD(VolumeShaderParams, kParamsFields, etmult);
static_assert(sizeof(VolumeShaderParams) == sizeIn(kParamsFields));

// The transparent-cell map: a bit count, the bit words and their lock words.
constexpr Field kLockedBitArrayFields[] = {
    field<int64_t>("count"),
    field<CDRUtils::CdrArray<int32_t, long long>>("bits"),
    field<CDRUtils::CdrArray<int32_t, long long>>("locks"),
};
static_assert(sizeof(LockedBitArray) == sizeIn(kLockedBitArrayFields));

// The shader's fields, behind the pointer to its table. The bridge keeps fields of its own behind the last of them,
// which the main plug-in never reads.
constexpr Field kShaderFields[] = {
    field<int32_t>("flags"),
    field<int32_t>("renderFlags"),
    field<void*>("emissionRamp"),
    field<void*>("fireOpacityRamp"),
    field<void*>("diffuseRamp"),
    field<void*>("opacityRamp"),
    {"params", sizeIn(kParamsFields), 4},
    {"gridBox", 4, 4, 6},
    {"gridSize", 4, 4, 3},
    field<void*>("lightCache"),
    {"transparentCells", sizeIn(kLockedBitArrayFields), 8},
    field<GridChannelProxy<KUtils::Color>>("motionBlurGrid"),
    field<GridChannelProxy<KUtils::Color>>("selfIllumMap"),
    {"selfIllumMapSize", 4, 4, 3},
    field<float>("selfIllumCellSize"),
    field<CDRUtils::CdrArray<KUtils::Vector, long long>>("displacementArrays", 2),
    field<GridChannelProxy<float>>("displacedChannels", 4),
    field<void*>("gizmoTree"),
    {"gizmoInverse", 4, 4, 24},
    {"gizmoNormalMatrix", 4, 4, 18},
    {"renderChannelColour", 4, 4, 3},
    field<int32_t>("renderElementIndex"),
    field<void*>("hostLinks", 3),
    {"worldToGridTransforms", 4, 4, 24},
    {"objectTransforms", 4, 4, 24},
    {"frameTransform", 4, 4, 12},
    {"motionTranslation", 4, 4, 3},
    {"motionRotation", 4, 4, 9},
    {"gridScale", 4, 4, 2},
    field<GridChannelProxy<float>>("channelSlots", 15),
    field<void*>("channelFrames", 15),
    {"channelMapping", 4, 4, 8},
    field<bool>("lightCacheFailed"),
};
constexpr std::size_t kBehindTable = sizeof(void*);

#define EXPECT_SHADER_FIELD(name)                                                                                      \
    static_assert(offsetof(VolumeShader, name) == offsetIn(kShaderFields, #name, kBehindTable), #name)
EXPECT_SHADER_FIELD(flags);
EXPECT_SHADER_FIELD(renderFlags);
EXPECT_SHADER_FIELD(emissionRamp);
EXPECT_SHADER_FIELD(fireOpacityRamp);
EXPECT_SHADER_FIELD(diffuseRamp);
EXPECT_SHADER_FIELD(opacityRamp);
EXPECT_SHADER_FIELD(params);
EXPECT_SHADER_FIELD(gridBox);
EXPECT_SHADER_FIELD(gridSize);
EXPECT_SHADER_FIELD(lightCache);
EXPECT_SHADER_FIELD(transparentCells);
EXPECT_SHADER_FIELD(motionBlurGrid);
EXPECT_SHADER_FIELD(selfIllumMap);
EXPECT_SHADER_FIELD(selfIllumMapSize);
EXPECT_SHADER_FIELD(selfIllumCellSize);
EXPECT_SHADER_FIELD(displacementArrays);
EXPECT_SHADER_FIELD(displacedChannels);
EXPECT_SHADER_FIELD(gizmoTree);
EXPECT_SHADER_FIELD(gizmoInverse);
EXPECT_SHADER_FIELD(gizmoNormalMatrix);
EXPECT_SHADER_FIELD(renderChannelColour);
EXPECT_SHADER_FIELD(renderElementIndex);
EXPECT_SHADER_FIELD(hostLinks);
EXPECT_SHADER_FIELD(worldToGridTransforms);
EXPECT_SHADER_FIELD(objectTransforms);
EXPECT_SHADER_FIELD(frameTransform);
EXPECT_SHADER_FIELD(motionTranslation);
EXPECT_SHADER_FIELD(motionRotation);
EXPECT_SHADER_FIELD(gridScale);
EXPECT_SHADER_FIELD(channelSlots);
EXPECT_SHADER_FIELD(channelFrames);
EXPECT_SHADER_FIELD(channelMapping);
EXPECT_SHADER_FIELD(lightCacheFailed);

constexpr std::ptrdiff_t kDestructorSlot = 8;

TEST(VolumeShaderContract, DeclaresTheVirtualOperationsInTheHostsSlotOrder)
{
    const SlotRow rows[] = {
        slotRow("sampleChannels", 0, &VolumeShader::sampleChannels, kDestructorSlot),
        slotRow("getSelfIllumination", 1, &VolumeShader::getSelfIllumination, kDestructorSlot),
        slotRow("getEmission", 2, &VolumeShader::getEmission, kDestructorSlot),
        slotRow("getDiffuseColor", 3, &VolumeShader::getDiffuseColor, kDestructorSlot),
        slotRow("getSmokeOpacity", 4, &VolumeShader::getSmokeOpacity, kDestructorSlot),
        slotRow("getFireOpacity", 5, &VolumeShader::getFireOpacity, kDestructorSlot),
        slotRow("getGridSize", 6, &VolumeShader::getGridSize, kDestructorSlot),
        slotRow("getTransforms", 7, &VolumeShader::getTransforms, kDestructorSlot),
        slotRow("createGridLightCache", 9, &VolumeShader::createGridLightCache, kDestructorSlot),
        slotRow("beginProgress", 10, &VolumeShader::beginProgress, kDestructorSlot),
        slotRow("setProgressText", 11, &VolumeShader::setProgressText, kDestructorSlot),
        slotRow("updateProgress", 12, &VolumeShader::updateProgress, kDestructorSlot),
        slotRow("endProgress", 13, &VolumeShader::endProgress, kDestructorSlot),
        slotRow("SampleTexture", 14, &VolumeShader::SampleTexture, kDestructorSlot),
        slotRow("hasTexture", 15, &VolumeShader::hasTexture, kDestructorSlot),
        slotRow("ignoresVolume", 16, &VolumeShader::ignoresVolume, kDestructorSlot),
        slotRow("getVelocity", 17, &VolumeShader::getVelocity, kDestructorSlot),
        slotRow("shade", 18, &VolumeShader::shade, kDestructorSlot),
        slotRow("shadeStoredPoint", 19, &VolumeShader::shadeStoredPoint, kDestructorSlot),
        slotRow("shadeIsosurface", 20, &VolumeShader::shadeIsosurface, kDestructorSlot),
        slotRow("getHostObject", 21, &VolumeShader::getHostObject, kDestructorSlot),
        slotRow("releaseVolumeShader", 22, &VolumeShader::releaseVolumeShader, kDestructorSlot),
    };
    for (const SlotRow& r : rows)
        EXPECT_EQ(r.compiled, r.slot) << r.name;

    // The deleting destructor sits between the sampler's operations and the light cache's.
    EXPECT_EQ(compilerSlotOf(&VolumeShader::createGridLightCache), kDestructorSlot + 2);
}

} // namespace
