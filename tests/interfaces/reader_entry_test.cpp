// The C interface of the two reader libraries: the types of their exports, the channel mappings handed to them, and
// the names that the bridge binds. The stand-in libraries of this repository are checked against the same list.

#include "cache/readers/grid_mapping.h"
#include "cache/readers/reader_api.h"
#include "cdrutils/dynamic_library.h"
#include "tests/interfaces/tables.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace {

using namespace Interfaces;
using namespace CacheIO;
using std::int32_t;
using std::int64_t;

// A held grid is named by an opaque handle and a 32-bit index; a voxel by a 64-bit linear index or three ints.
static_assert(std::is_same_v<InitializeFn, int32_t()>);
static_assert(std::is_same_v<ImportFrameF3DFn,
                             int32_t(const char*, CindraFrameData*, unsigned char, const GridMapping*, int32_t)>);
static_assert(std::is_same_v<ImportFrameVDBFn, int32_t(const char*, CindraFrameData*, int32_t*, unsigned char,
                                                       const GridMapping*, int32_t, KUtils::ThreadManager*)>);
static_assert(std::is_same_v<ReadVDBvoxelFn, float(void*, int32_t, int64_t)>);
static_assert(std::is_same_v<WriteVDBvoxelFn, void(void*, int32_t, int64_t, float)>);
static_assert(std::is_same_v<ReadVDBminMaxFn, void(void*, int32_t, float*, float*)>);
static_assert(std::is_same_v<SumVDBcube2x2Fn, float(void*, int32_t, const int32_t*, const float*)>);
static_assert(std::is_same_v<SumVDBcube3x3Fn, float(void*, int32_t, const int32_t*, const float*, float)>);
static_assert(std::is_same_v<MinMaxVDBcubeFn, void(void*, int32_t, const int32_t*, float*, float*)>);
static_assert(std::is_same_v<ForEachVDBvoxelPrepFn, void*(void*, int32_t, int32_t)>);
static_assert(std::is_same_v<ForEachVDBvoxelStepFn, bool(void*, int32_t, void*, float*, int32_t*, int32_t*, int32_t*)>);
static_assert(std::is_same_v<ForEachVDBvoxelNextFn, void(void*, int32_t, void*, int32_t, bool, float)>);
static_assert(sizeof(bool) == 1, "the flag of ForEachVDBvoxelNext is passed as one byte");
static_assert(std::is_same_v<ForEachVDBvoxelEndFn, void(void*, int32_t, void*)>);
static_assert(std::is_same_v<DeleteVDBgridDataFn, void(void*, int32_t)>);

// The libraries walk the mappings as a plain array of these.
constexpr Field kGridMapping[] = {{"name", 0, 8}, {"channel", 8, 4}, {"scale", 12, 4}};
INTERFACE_FIELD(GridMapping, kGridMapping, name);
INTERFACE_FIELD(GridMapping, kGridMapping, channel);
INTERFACE_FIELD(GridMapping, kGridMapping, scale);
static_assert(fillsObject(kGridMapping, sizeof(GridMapping), 0));

// By the names that the bridge binds, in the order in which it binds them.
constexpr const char* kF3dEntries[] = {"Initialize", "ImportFrameF3D", "GetAvailableChannels"};
constexpr const char* kVdbEntries[] = {
    "Initialize",           "ImportFrameVDB",      "importFrameVDBFromStream",
    "ReadVDBminMax",        "ReadVDBvoxel",        "WriteVDBvoxel",
    "SumVDBcube2x2",        "SumVDBcube3x3",       "MinMaxVDBcube2x2",
    "MinMaxVDBcube3x3",     "ForEachVDBvoxelPrep", "ForEachVDBvoxelStep",
    "ForEachVDBvoxelNext",  "ForEachVDBvoxelEnd",  "DeleteVDBgridData",
    "GetAvailableChannels", "ExportFrame",
};

TEST(ReaderInterface, TheStandInLibrariesExportEveryEntryThatTheBridgeCalls)
{
    const auto expectExports = [](const char* file, std::span<const char* const> entries) {
        SCOPED_TRACE(file);
        CDRUtils::DynamicLibrary library;
        ASSERT_TRUE(library.load((TestSupport::binDir() / file).string().c_str()));
        for (const std::string_view entry : entries) {
            if (entry == "ExportFrame")
                continue; // The bridge never calls it, so a library may leave it out.
            EXPECT_NE(library.getProc(entry.data()), nullptr) << entry;
        }
    };
    expectExports("f3dlink.dll", kF3dEntries);
    expectExports("vdblink.dll", kVdbEntries);
}

} // namespace
