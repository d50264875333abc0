// A cache frame, its grid channels and the frame registry, as the main plug-in and the reader libraries build against
// them. The numbers are those of the interface, not measured from the code. Nothing here depends on the width of
// `long` or `wchar_t`, or on the system's lock types, so both builds check all of it.

#include "cache/codec/sg_compressor.h"
#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "cache/particle_bounds.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Interfaces;
using FloatStorage = GridChannelStorage<float>;
using ColorStorage = GridChannelStorage<KUtils::Color>;
using FloatHandle = GridChannelProxy<float>;
using ColorHandle = GridChannelProxy<KUtils::Color>;

// The fields of CindraFrameDataMinimal after its table pointer, then those that CindraFrameData adds.
constexpr Field kFrameMinimal[] = {
    {"flags", 8, 4},
    {"channelArrays", 16, 32 * 40},
    {"chunkValues", 1296, 32 * 8},
    {"packedGridData", 1552, 8},
    {"packedGridDataSzInts", 1560, 8},
    {"channelFlags", 1568, 4},
    {"resolution", 1572, 12},
    {"frameNumber", 1584, 4},
    {"version", 1588, 4},
    {"flushOnUnlock", 1592, 4},
    {"params", 1600, 392},
    {"record9Float", 1992, 4},
    {"gridTransform", 1996, 48},
    {"velocityScale", 2044, 4},
    {"extraTransforms", 2048, 3 * 48},
    {"channels", 2192, 32 * 24},
    {"sgCompressor1", 2960, 8},
    {"sgCompressor3", 2968, 8},
    {"particleBounds", 2976, 24},
    {"lockWord", 3000, 4},
    {"lockOwner", 3004, 4},
    {"lockDepth", 3008, 4},
    {"infoString", 3016, 8},
    {"path", 3024, 8},
    {"mapping", 3032, 8},
    {"fileTime", 3040, 8},
    {"spareFloat", 3048, 4},
    {"upAxisSwapped", 3052, 1},
    {"refCount", 3056, 4},
    {"bboxJob", 3064, 8},
    {"chunk1005Data", 3072, 24},
};
// These rows go on where the minimal frame's end: chunk1005Data at 3072 plus 24 bytes gives 3096.
// From there 3128 + 26 * 4 is 3232, and 3232 + 26 * 24 puts the end of the whole frame at 3856. A
// channel added to the 26 would therefore move rawChannels as well as the end, while the minimal
// part with its 32 entries per array would stay as it is.
constexpr Field kFrame[] = {
    {"particleSystems", 3096, 32},
    {"channelRemap", 3128, 26 * 4},
    {"rawChannels", 3232, 26 * 24},
};

// A storage has no table pointer, so its fields begin at byte 0. isVDB is a four-byte value: a
// one-byte flag in its place would still leave refCount at 4 through alignment, so the offsets
// alone would not show that change.
constexpr Field kFloatStorage[] = {
    {"isVDB", 0, 4},         {"refCount", 4, 4},     {"data", 8, 40}, {"vdbGrid", 48, 8},
    {"vdbGridIndex", 56, 4}, {"resolution", 60, 12}, {"min", 72, 4},  {"max", 76, 4},
};
// The rows up to resolution equal those of the float storage; only the value type changes the
// tail. A color takes 12 bytes, so max moves from 76 to 84 and the last field ends at 96 instead
// of 80.
constexpr Field kColorStorage[] = {
    {"isVDB", 0, 4},         {"refCount", 4, 4},     {"data", 8, 40}, {"vdbGrid", 48, 8},
    {"vdbGridIndex", 56, 4}, {"resolution", 60, 12}, {"min", 72, 12}, {"max", 84, 12},
};
// valid takes one byte, and min goes to the next multiple of 4, which is 12. The last field ends
// at 20; the alignment of the storage pointer then rounds the object up to 24 bytes.
constexpr Field kFloatHandle[] = {{"storage", 0, 8}, {"valid", 8, 1}, {"min", 12, 4}, {"max", 16, 4}};
// With 12-byte values the last field ends at 36, which the same alignment rounds up to 40.
constexpr Field kColorHandle[] = {{"storage", 0, 8}, {"valid", 8, 1}, {"min", 12, 12}, {"max", 24, 12}};

// The member's name doubles as the name of its row, so a renamed member needs its row renamed too.
// The rows keep the alignment gaps: flags ends at 12 but channelArrays starts at 16, and
// upAxisSwapped ends at 3053 but refCount starts at 3056.
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, flags);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, channelArrays);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, chunkValues);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, packedGridData);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, packedGridDataSzInts);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, channelFlags);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, resolution);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, frameNumber);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, version);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, flushOnUnlock);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, params);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, record9Float);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, gridTransform);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, velocityScale);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, extraTransforms);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, channels);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, sgCompressor1);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, sgCompressor3);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, particleBounds);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, infoString);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, path);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, mapping);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, fileTime);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, spareFloat);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, upAxisSwapped);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, refCount);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, bboxJob);
INTERFACE_FIELD(CindraFrameDataMinimal, kFrameMinimal, chunk1005Data);
// The lock's three words are one member here; FrameLockWordsLieInTheFrame checks their order.
static_assert(offsetof(CindraFrameDataMinimal, lock) == fieldOf(kFrameMinimal, "lockWord").offset);
// The offset of the next field cannot stand in for this check. The lock ends at 3012 and
// infoString, a pointer, is aligned to 3016, so a fourth word in the lock would fill the gap and
// move nothing behind it.
static_assert(sizeof(FrameLock) == 12);
// The 8 is the first byte after the table pointer, where the rows begin. Checks of single fields
// say nothing about a member that has no row; comparing the rows with the size of the object
// covers its end too.
static_assert(fillsObject(kFrameMinimal, sizeof(CindraFrameDataMinimal), 8));

INTERFACE_FIELD(CindraFrameData, kFrame, particleSystems);
INTERFACE_FIELD(CindraFrameData, kFrame, channelRemap);
INTERFACE_FIELD(CindraFrameData, kFrame, rawChannels);
// The added fields start at the size of the base. GCC may place a derived class's fields in the
// tail padding of its base, but this base has none: its last field ends at 3096, a multiple of 8.
static_assert(fillsObject(kFrame, sizeof(CindraFrameData), sizeof(CindraFrameDataMinimal)),
              "the main plug-in allocates frames of its own, which our code then works on");

INTERFACE_FIELD(FloatStorage, kFloatStorage, isVDB);
INTERFACE_FIELD(FloatStorage, kFloatStorage, refCount);
INTERFACE_FIELD(FloatStorage, kFloatStorage, data);
INTERFACE_FIELD(FloatStorage, kFloatStorage, vdbGrid);
INTERFACE_FIELD(FloatStorage, kFloatStorage, vdbGridIndex);
INTERFACE_FIELD(FloatStorage, kFloatStorage, resolution);
INTERFACE_FIELD(FloatStorage, kFloatStorage, min);
INTERFACE_FIELD(FloatStorage, kFloatStorage, max);
static_assert(fillsObject(kFloatStorage, sizeof(FloatStorage), 0));

INTERFACE_FIELD(ColorStorage, kColorStorage, isVDB);
INTERFACE_FIELD(ColorStorage, kColorStorage, refCount);
INTERFACE_FIELD(ColorStorage, kColorStorage, data);
INTERFACE_FIELD(ColorStorage, kColorStorage, vdbGrid);
INTERFACE_FIELD(ColorStorage, kColorStorage, vdbGridIndex);
INTERFACE_FIELD(ColorStorage, kColorStorage, resolution);
INTERFACE_FIELD(ColorStorage, kColorStorage, min);
INTERFACE_FIELD(ColorStorage, kColorStorage, max);
static_assert(fillsObject(kColorStorage, sizeof(ColorStorage), 0));

INTERFACE_FIELD(FloatHandle, kFloatHandle, storage);
INTERFACE_FIELD(FloatHandle, kFloatHandle, valid);
INTERFACE_FIELD(FloatHandle, kFloatHandle, min);
INTERFACE_FIELD(FloatHandle, kFloatHandle, max);
static_assert(fillsObject(kFloatHandle, sizeof(FloatHandle), 0));

INTERFACE_FIELD(ColorHandle, kColorHandle, storage);
INTERFACE_FIELD(ColorHandle, kColorHandle, valid);
INTERFACE_FIELD(ColorHandle, kColorHandle, min);
INTERFACE_FIELD(ColorHandle, kColorHandle, max);
static_assert(fillsObject(kColorHandle, sizeof(ColorHandle), 0));

// The registry: an array of frame pointers with int indices (whose layout array_string_test.cpp checks), and nothing
// more.
static_assert(std::is_base_of_v<CDRUtils::CdrArray<CindraFrameData*, int, 0, 1>, FrameDataArray>);
static_assert(sizeof(FrameDataArray) == 32);

// GCC's table holds the two destructor entries at 0 and 1 and compare at 2, which hostSlotOf turns
// into 1. The length comes from a probe function added behind them: entry 3, so slot 2. A new
// virtual function in the registry would push the probe to 3 and fail the second check.
TEST(FrameInterface, TheRegistryAddsNoVirtualFunctionToTheArray)
{
    // Its own destructor replaces the array's in slot 0; the array's ordering stays in slot 1.
    EXPECT_EQ(
        hostSlotOf(
            withSignature<bool(CindraFrameData* const&, CindraFrameData* const&) const>(&FrameDataArray::compare), 0),
        1);
    EXPECT_EQ(hostTableLength<FrameDataArray>(0), 2);
}

// Each row gives the expected slot and then the one read. With the destructor in slot 0, each
// function sits one entry later in GCC's table: getGridChannelData has entry 2 and slot 1.
// CindraFrameData's getParticleSystem returns CindraFramePartSys* where the interface returns
// ICdrCacheParticleSystem*. Such an override shares the interface's slot only while converting the
// one pointer to the other needs no adjustment.
TEST(FrameInterface, TheVirtualFunctionsSitInTheirSlots)
{
    // The frame interface starts with its destructor; the minimal frame adds three functions behind it.
    expectSlots({
        {"getGridChannelData", 1, hostSlotOf(withSignature<const float*(int)>(&ICdrCache::getGridChannelData), 0)},
        {"hasGridChannel", 2, hostSlotOf(withSignature<bool(int) const>(&ICdrCache::hasGridChannel), 0)},
        {"getGridResolution", 3, hostSlotOf(withSignature<void(int*) const>(&ICdrCache::getGridResolution), 0)},
        {"getTransform", 4, hostSlotOf(withSignature<void(KUtils::Transform*) const>(&ICdrCache::getTransform), 0)},
        {"getParticleSystemsCount", 5, hostSlotOf(withSignature<int() const>(&ICdrCache::getParticleSystemsCount), 0)},
        {"getParticleSystem", 6,
         hostSlotOf(withSignature<ICdrCacheParticleSystem*(int)>(&ICdrCache::getParticleSystem), 0)},
        {"findParticleSystem", 7,
         hostSlotOf(withSignature<ICdrCacheParticleSystem*(const char*)>(&ICdrCache::findParticleSystem), 0)},
        {"setParticleSystemsCount", 8,
         hostSlotOf(withSignature<void(int)>(&CindraFrameDataMinimal::setParticleSystemsCount), 0)},
        {"getAllParticleSystemsCount", 9,
         hostSlotOf(withSignature<int() const>(&CindraFrameDataMinimal::getAllParticleSystemsCount), 0)},
        {"getParticleSystemAt", 10,
         hostSlotOf(withSignature<CindraFramePartSys*(int)>(&CindraFrameDataMinimal::getParticleSystemAt), 0)},
        {"the interface's length", 8, hostTableLength<ICdrCache>(0)},
        {"the minimal frame's length", 11, hostTableLength<CindraFrameDataMinimal>(0)},
    });
    // An override that needed a slot of its own would break the callers that know only the interface.
    EXPECT_EQ(hostSlotOf(withSignature<CindraFramePartSys*(int)>(&CindraFrameData::getParticleSystem), 0), 6);
    // The minimal frame declares this function with the same return type, so no conversion is
    // involved; entry 11 less the second destructor entry gives 10.
    EXPECT_EQ(hostSlotOf(withSignature<CindraFramePartSys*(int)>(&CindraFrameData::getParticleSystemAt), 0), 10);
}

// C++ has no pointer to a destructor, so slot 0 is shown indirectly, by the function behind it.
// doParallelJob at entry 2 reads as slot 1; declared ahead of the destructor, it would have entry
// 0 and read as 0.
TEST(FrameInterface, WhatAFrameOwnsIsDeletedThroughItsFirstSlot)
{
    // Whichever module's frame destructor deletes the decoders and the bounds pass calls slot 0; doParallelJob and
    // getName follow it.
    EXPECT_EQ(hostSlotOf(&CDRUtils::SGCompressor<1>::doParallelJob, 0), 1);
    EXPECT_EQ(hostSlotOf(&CDRUtils::SGCompressor<3>::getName, 0), 2);
    EXPECT_EQ(hostSlotOf(withSignature<void(CDRUtils::Job&)>(&MTComputeParticlesBbox::doParallelJob), 0), 1);
    EXPECT_EQ(hostSlotOf(withSignature<const char*() const>(&MTComputeParticlesBbox::getName), 0), 2);
}

// All three words have the same type and size, so exchanging two of them would change neither the
// size of the lock nor its offset. Only values read back from a live frame tell them apart.
TEST(FrameInterface, FrameLockWordsLieInTheFrame)
{
    CindraFrameData frame;
    // Reads the frame's bytes at the offset from the table, not through the lock's own members, so
    // the names in the table are what is tested.
    const auto word = [&](const char* name) { return readAt<int32_t>(&frame, fieldOf(kFrameMinimal, name).offset); };
    // The second call on the same thread must return at once and only raise the depth. The lock
    // word stays at 1 while the depth reaches 2, which keeps the two words distinguishable.
    frame.lock.lock();
    frame.lock.lock();
    EXPECT_EQ(word("lockWord"), 1);
    // The word is read as signed, while the system's thread id is unsigned; the cast makes both
    // sides of the comparison unsigned.
    EXPECT_EQ(uint32_t(word("lockOwner")), GetCurrentThreadId());
    EXPECT_EQ(word("lockDepth"), 2);
    // Each lock call needs its own unlock. The words are read after the second one, when both the
    // lock word and the owner must be back at 0.
    frame.lock.unlock();
    frame.lock.unlock();
    EXPECT_EQ(word("lockWord"), 0);
    EXPECT_EQ(word("lockOwner"), 0);
}

} // namespace
