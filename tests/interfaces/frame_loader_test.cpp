// The frame loader, which the main plug-in embeds in each simulator object and whose current frame it reads. The
// offsets follow from the fields' types in the loader's order, laid out as the hosts' compiler lays them out.

#include "cache/frame_loader.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Interfaces;

constexpr std::size_t kChannels = 26;

// A string is one pointer to its characters (array_string_test.cpp holds that to the string's own table).
constexpr NaturalField kLoaderFields[] = {
    field<float>("loopBlendFraction"),
    field<int32_t>("loopPartnerFrame"),
    field<int32_t>("currentTime"),
    field<void*>("currentPattern"),
    field<int32_t>("smoothing.mask"),
    field<float>("smoothing.threshold", kChannels),
    field<float>("smoothing.extra", kChannels),
    field<float>("smoothing.noise", kChannels),
    field<void*>("blendSourceA"),
    field<void*>("blendSourceB"),
    field<float*>("blendBuffers.sources", kChannels),
    field<bool>("blendBuffers.valid"),
    field<void*>("currentFrame"),
    field<int32_t>("failureCode"),
    field<int32_t>("failureTime"),
    field<void*>("failurePattern"),
    field<void*>("failureMapping"),
};
constexpr auto kLoader = naturalLayout(kLoaderFields);

INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, loopBlendFraction);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, loopPartnerFrame);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, currentTime);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, currentPattern);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, smoothing.mask);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, smoothing.threshold);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, smoothing.extra);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, smoothing.noise);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, blendSourceA);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, blendSourceB);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, blendBuffers.sources);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, blendBuffers.valid);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, currentFrame);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, failureCode);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, failureTime);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, failurePattern);
INTERFACE_FIELD(CacheFrameLoader, kLoader.fields, failureMapping);

// The loader has no virtual functions: the main plug-in's simulator holds it by value, from its first byte, and sizes
// it by the table, so the loader ends where the table does and nothing of it lies past the last field.
static_assert(!std::is_polymorphic_v<CacheFrameLoader>);
static_assert(kLoader.size == 608);
static_assert(fillsObject(kLoader.fields, sizeof(CacheFrameLoader), 0));
static_assert(sizeof(CacheFrameLoader) == kLoader.size);

} // namespace
