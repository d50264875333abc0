// The parameter logger lives in the main plug-in's shared block: the main plug-in constructs, derives from and destroys
// it and lays out its own fields behind the base. The bridge keeps its snapshots in the base's entries, and calls the
// main plug-in's own logger for the two operations by slot.

#include "cdrutils/param_logger.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

using namespace Interfaces;
using CDRUtils::BaseParamLogger;
using CDRUtils::CdrString;
using Entry = BaseParamLogger::Entry;
using Param = BaseParamLogger::PARAM;

constexpr Field kParam[] = {{"index", 0, 4}, {"frame", 4, 4}, {"name", 8, 8}, {"value", 16, 8}};
constexpr Field kEntry[] = {{"objectName", 0, 8}, {"id1", 8, 8}, {"id2", 16, 8}, {"key", 24, 4}, {"params", 32, 32}};
// After the logger's table pointer: its entries, an array with int indices (data, count, capacity, growth divisor).
constexpr std::size_t kEntriesOffset = 8;
constexpr std::size_t kEntriesData = kEntriesOffset + 8;
constexpr std::size_t kEntriesCount = kEntriesOffset + 16;
constexpr std::size_t kLoggerSize = kEntriesOffset + 32;

INTERFACE_FIELD(Param, kParam, index);
INTERFACE_FIELD(Param, kParam, frame);
INTERFACE_FIELD(Param, kParam, name);
INTERFACE_FIELD(Param, kParam, value);
static_assert(fillsObject(kParam, sizeof(Param), 0));

INTERFACE_FIELD(Entry, kEntry, objectName);
static_assert(offsetof(Entry, id) + offsetof(BaseParamLogger::ObjectId, id1) == fieldOf(kEntry, "id1").offset);
static_assert(offsetof(Entry, id) + offsetof(BaseParamLogger::ObjectId, id2) == fieldOf(kEntry, "id2").offset);
INTERFACE_FIELD(Entry, kEntry, key);
INTERFACE_FIELD(Entry, kEntry, params);
static_assert(fillsObject(kEntry, sizeof(Entry), 0));

static_assert(sizeof(BaseParamLogger) == kLoggerSize, "the main plug-in's own fields begin behind the entries");

struct Logger final : BaseParamLogger {
    bool getParam(int index, CdrString& name, int& count) override
    {
        name.format("p%d", index);
        count = kSingleValue;
        return true;
    }
    void getValueText(int index, CdrString& text, int) override { text.format("%d", index * 10); }
};

TEST(ParamLoggerInterface, TheEntriesLieWhereTheMainPluginKeepsThem)
{
    const TestSupport::TempDir folder;
    const std::string path = folder.file("params.txt");
    Logger logger;
    ASSERT_TRUE(logger.logChanges(path.c_str(), "Fire", {3, 4}, 7, 2, 0, nullptr));
    ASSERT_TRUE(logger.logChanges(path.c_str(), "Smoke", {5, 6}, 8, 1, 0, nullptr));

    ASSERT_EQ(readAt<std::int32_t>(&logger, kEntriesCount), 2);
    const auto* second = readAt<const std::byte*>(&logger, kEntriesData) + sizeof(Entry);
    EXPECT_STREQ(readAt<const char*>(second, fieldOf(kEntry, "objectName").offset), "Smoke");
    EXPECT_EQ(readAt<std::uint64_t>(second, fieldOf(kEntry, "id1").offset), 5u);
    EXPECT_EQ(readAt<std::uint64_t>(second, fieldOf(kEntry, "id2").offset), 6u);
    EXPECT_EQ(readAt<std::int32_t>(second, fieldOf(kEntry, "key").offset), 8);

    const auto* params = second + fieldOf(kEntry, "params").offset;
    ASSERT_EQ(readAt<std::int32_t>(params, 16), 1); // The count of an array with int indices.
    const auto* param = readAt<const std::byte*>(params, 8);
    EXPECT_EQ(readAt<std::int32_t>(param, fieldOf(kParam, "index").offset), 0);
    EXPECT_STREQ(readAt<const char*>(param, fieldOf(kParam, "name").offset), "p0");
    EXPECT_STREQ(readAt<const char*>(param, fieldOf(kParam, "value").offset), "0");
}

TEST(ParamLoggerInterface, CallsTheMainPluginsTwoOperationsFromTheFirstSlots)
{
    EXPECT_EQ(compilerSlotOf(&BaseParamLogger::getParam), 0);
    EXPECT_EQ(compilerSlotOf(&BaseParamLogger::getValueText), 1);
    EXPECT_EQ(hostTableLength<BaseParamLogger>(-1), 2);
    static_assert(!std::has_virtual_destructor_v<BaseParamLogger>);
}

} // namespace
