// The volume shader as the main plug-in and the renderer's host see it: they call its virtual operations by their
// place in the table, and the main plug-in reads its fields by their offsets.

#include "tests/interfaces/tables.h"
#include "volume/volume_shader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Interfaces;

// The settings block, in the main plug-in's order.
constexpr NaturalField kParamsFields[] = {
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

// The block has no table pointer, so its first field lies at 0. Each line checks both offset and
// width, and a field inserted in the middle fails the lines of the fields it moves.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, sampler);
// Three values of 4 bytes, from 4 to 15, so surflevel follows at 16.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, simpleColor);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, surflevel);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, hhfactor);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, smoketransp);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, stoptransp);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, skiptransp);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, rendstep);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, rendshadstep);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, difmul);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, transfext);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, transfown);
// An int32_t among floats at offset 56. As both are 4 bytes wide, the check cannot tell one from
// the other; the type in the table is what a reader of the bytes has to go by.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, fire_opacity_mode);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, borderFade);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, displmul);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, play_speed);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, timeStep);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, velocityScale);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, bias);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, noscatter);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, brdfscatter);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, brdfscatternogi);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, giLightScale);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, giMultiplier);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, shadowOpacityScale);
// From 108 to 119, again three values of 4 bytes. All fields up to here are made of 4-byte values,
// so there is no padding so far.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, axisScale);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, shutterLength);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, shutterOffset);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, bounces);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, displ2d);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, volnorm);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, volzdepth);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, subred);
// The first bool, at 148. It is one byte wide, and the next float needs a multiple of 4, so bytes
// 149 to 151 are padding and gridReduction lies at 152.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, selfShadowLights);
// A second bool put right behind selfShadowLights would slip into the padding and leave this
// offset as it is. The lines here would not notice it, so the table has to be kept in step by
// hand.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, gridReduction);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, self_illum_map_min_pow);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, al_decay);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, channelUseMask);
// At 168, with three bytes of padding up to shad_strength at 172.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, diffuseFromColour);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, shad_strength);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, gammaMultiplier);
// At 180; mbsmooth follows at 184.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, mbgrid);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, mbsmooth);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, optvolpass);
// From here on switches and their floats take turns, so each pair takes 8 bytes although it holds
// 5: fadebylevel at 192, displfade at 196, fadebyvel at 200.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, fadebylevel);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, displfade);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, fadebyvel);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, displvelfade);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, usefadeobj);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, displgeomfade);
// At 216, with emult at 220. Making this an int32_t would keep every offset, and only the width
// check would fail.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, motionBlur);
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, emult);
// The last field, at 224, ends at 228.
INTERFACE_FIELD(VolumeShaderParams, naturalLayout(kParamsFields).fields, etmult);
// The largest alignment is 4 and 228 is a multiple of it, so the size is 228 without padding at
// the end. The shader's own table takes this size for its params entry, so a field added here
// moves what follows params there as well.
static_assert(sizeof(VolumeShaderParams) == naturalLayout(kParamsFields).size);

// The transparent-cell map: a bit count, the bit words and their lock words.
constexpr NaturalField kLockedBitArrayFields[] = {
    field<int64_t>("count"),
    field<CDRUtils::CdrArray<int32_t, long long>>("bits"),
    field<CDRUtils::CdrArray<int32_t, long long>>("locks"),
};
// Only the size is held here, not the place of each field. The size goes into the shader's table
// for transparentCells, where the int64_t count asks for an alignment of 8.
static_assert(sizeof(LockedBitArray) == naturalLayout(kLockedBitArrayFields).size);

// The shader's fields, behind the pointer to its table. The bridge keeps fields of its own behind the last of them,
// which the main plug-in never reads.
constexpr NaturalField kShaderFields[] = {
    field<int32_t>("flags"),
    field<int32_t>("renderFlags"),
    field<void*>("emissionRamp"),
    field<void*>("fireOpacityRamp"),
    field<void*>("diffuseRamp"),
    field<void*>("opacityRamp"),
    {"params", naturalLayout(kParamsFields).size, 4},
    {"gridBox", 4, 4, 6},
    {"gridSize", 4, 4, 3},
    field<void*>("lightCache"),
    {"transparentCells", naturalLayout(kLockedBitArrayFields).size, 8},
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
// The shader has virtual functions, so its object begins with the table pointer and the first
// field lies at 8. The settings and data blocks have none and are laid out from 0.
constexpr std::size_t kBehindTable = sizeof(void*);

// kBehindTable has to be passed in each of these lines; without it the layout would start at 0 and
// flags, at 8, would fail.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, flags);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, renderFlags);
// The two flag words fill 8 to 15, so the four ramps start at 16 without padding and end at 48.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, emissionRamp);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, fireOpacityRamp);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, diffuseRamp);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, opacityRamp);
// Lies at 48 and takes the 228 bytes of the settings block. It is entered with alignment 4, as it
// holds nothing wider than 4 bytes.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, params);
// 48 + 228 = 276, a multiple of 4 but not of 8. Six values of 4 bytes fit there without padding; a
// pointer in this place would go to 280.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gridBox);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gridSize);
// gridBox ends at 300 and gridSize at 312, which is a multiple of 8, so this pointer follows at
// once. One more 4-byte setting in params would put gridSize's end at 316 and this pointer at 320,
// with padding between.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, lightCache);
// Starts at 320. From here on the offsets depend on the sizes of the array and proxy types, which
// the table takes from sizeof; a change in one of those types moves the expected offsets along
// with the real ones.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, transparentCells);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, motionBlurGrid);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, selfIllumMap);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, selfIllumMapSize);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, selfIllumCellSize);
// Two arrays in one member: the width is that of both together, as field multiplies the element's
// size by the count.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, displacementArrays);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, displacedChannels);
// A pointer, so at a multiple of 8 whatever the proxies before it take up. The offsets down to
// gridScale follow from this one by plain sums.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gizmoTree);
// 24 values of 4 bytes, right behind the pointer: from gizmoTree + 8 to gizmoTree + 104.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gizmoInverse);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gizmoNormalMatrix);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, renderChannelColour);
// Lies at gizmoTree + 188: 8 for the pointer, then 96, 72 and 12 bytes. It ends at + 192, a
// multiple of 8, so hostLinks needs no padding before it.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, renderElementIndex);
// Three pointers checked as one field of 24 bytes; their order among themselves is not part of the
// check.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, hostLinks);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, worldToGridTransforms);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, objectTransforms);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, frameTransform);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, motionTranslation);
// Nine values of 4 bytes at gizmoTree + 468, behind the 12 bytes of motionTranslation.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, motionRotation);
// Two values, which bring the end to gizmoTree + 512.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, gridScale);
// 15 proxies, and channelFrames behind them has 15 pointers. A channel more in one of them fails
// its width check and moves the fields that follow.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, channelSlots);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, channelFrames);
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, channelMapping);
// The last field that the table knows. No check of the size follows, as there is for the settings
// block, because the shader goes on behind this field with the bridge's own.
INTERFACE_FIELD(VolumeShader, naturalLayout(kShaderFields, kBehindTable).fields, lightCacheFailed);

// Here the destructor is not the first entry: eight operations are declared before it. For slots 0
// to 7 GCC's index and the host slot are the same; behind the destructor GCC's index is one
// higher, so releaseVolumeShader has slot 22 for the hosts and index 23 in GCC's table.
constexpr std::ptrdiff_t kDestructorSlot = 8;

// Slots follow from the order of declaration in VolumeShader, the destructor included. Moving the
// destructor to the top of the class, as is common, would shift the eight operations before it by
// one and break callers that were built against this order.
TEST(VolumeShaderContract, DeclaresTheVirtualOperationsInTheHostsSlotOrder)
{
    using V = VolumeShader;
    using KUtils::Color;
    using KUtils::Vector;
    using Segment = VolumeSegment;
    using Lights = V::Illuminator;
    // Each operation with the signature that callers built elsewhere pass and expect. Those that answer a class
    // (slots 1 to 4, 14 and 17) answer it by value; an array or an output goes through the caller's pointer.
    const auto slot = [](auto member) { return hostSlotOf(member, kDestructorSlot); };
    // Slot 8 has no row, because the address of a destructor cannot be taken; the rows around it,
    // 7 and 9, keep its place. The 22 operations and the destructor make the length of 23.
    // withSignature also fixes const and the kind of each parameter, so turning a reference into a
    // value does not compile, even where the slot stays the same.
    const Slot rows[] = {
        {"sampleChannels", 0,
         slot(withSignature<void(const Vector&, ChannelSample&, ChannelRequests, Displacement*, float, Sampler) const>(
             &V::sampleChannels))},
        {"getSelfIllumination", 1, slot(withSignature<Color(const Vector&) const>(&V::getSelfIllumination))},
        {"getEmission", 2, slot(withSignature<Color(const ChannelSample&, float) const>(&V::getEmission))},
        {"getDiffuseColor", 3, slot(withSignature<Color(const ChannelSample&) const>(&V::getDiffuseColor))},
        {"getSmokeOpacity", 4, slot(withSignature<Color(const ChannelSample&, float) const>(&V::getSmokeOpacity))},
        {"getFireOpacity", 5, slot(withSignature<bool(const ChannelSample&, float, Color&) const>(&V::getFireOpacity))},
        {"getGridSize", 6, slot(withSignature<void(int32_t*) const>(&V::getGridSize))},
        {"getTransforms", 7,
         slot(withSignature<void(KUtils::Transform&, KUtils::Transform&) const>(&V::getTransforms))},
        {"createGridLightCache", 9, slot(withSignature<V::ICdrGridLightCache*()>(&V::createGridLightCache))},
        {"beginProgress", 10, slot(withSignature<KUtils::ProgressCallback*()>(&V::beginProgress))},
        {"setProgressText", 11, slot(withSignature<void(const char*)>(&V::setProgressText))},
        {"updateProgress", 12, slot(withSignature<bool(int, int)>(&V::updateProgress))},
        {"endProgress", 13, slot(withSignature<void()>(&V::endProgress))},
        {"SampleTexture", 14,
         slot(withSignature<KUtils::AColor(TextureSlot, const Vector&, const Vector&) const>(&V::SampleTexture))},
        {"hasTexture", 15, slot(withSignature<bool(TextureSlot) const>(&V::hasTexture))},
        {"ignoresVolume", 16, slot(withSignature<bool(const V*) const>(&V::ignoresVolume))},
        {"getVelocity", 17, slot(withSignature<Vector(const Vector&) const>(&V::getVelocity))},
        {"shade", 18, slot(withSignature<bool(Segment&, Lights&, float, bool, Color*)>(&V::shade))},
        {"shadeStoredPoint", 19, slot(withSignature<void(Segment&, Lights&, float, bool)>(&V::shadeStoredPoint))},
        {"shadeIsosurface", 20, slot(withSignature<bool(Segment&, Lights&, float, bool)>(&V::shadeIsosurface))},
        {"getHostObject", 21, slot(withSignature<void*(HostObject) const>(&V::getHostObject))},
        {"releaseVolumeShader", 22, slot(withSignature<void()>(&V::releaseVolumeShader))},
        {"table length", 23, hostTableLength<VolumeShader>(kDestructorSlot)},
    };
    // A mismatch does not end the test, so one function inserted too early reports each row behind
    // it. The lowest slot that fails shows where the order was broken.
    expectSlots(rows);

    // The deleting destructor sits between the sampler's operations and the light cache's.
    EXPECT_EQ(compilerSlotOf(&VolumeShader::createGridLightCache), kDestructorSlot + 2);
}

} // namespace
