/*
 * Checks the string helpers where their buffers run out. A case hands a function a small or
 * borrowed buffer and compares the text left behind, often with the return value too, since a
 * caller must be able to tell a cut result from a whole one. The CharBuffer and CharString tests
 * also make allocations fail, to show that the old text survives.
 */
#include "kutils/text.h"

#include "kutils/char_buffer.h"
#include "kutils/char_string.h"
#include "kutils/list_tokenizer.h"
#include "kutils/lookup3.h"
#include "tests/support/heap.h"

#include <gmock/gmock.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace KUtils;
using namespace TestSupport;
using testing::ElementsAre;

TEST(Text, BoundedFormattingReportsACut)
{
    char text[4];
    EXPECT_EQ(snprintfBounded(text, 4, "%s", "abc"), 3);
    EXPECT_EQ(snprintfBounded(text, 4, "%s", "wxyz"), -1);
    // A size of 0 writes nothing, not even a terminator, so the cut text of the call before is
    // still there to compare.
    EXPECT_EQ(snprintfBounded(text, 0, "%s", "abc"), 0);
    EXPECT_STREQ(text, "wxy");
}

TEST(Text, IntegersKeepTheirLowestDigits)
{
    // The size counts the terminator: 3 leaves room for two digits, so 12345 keeps 45. The sign
    // goes first, so -12 needs 4 characters to stay whole.
    const struct {
        std::int64_t value;
        int base, size;
        const char* expected;
    } cases[] = {
        {0, 10, 2, "0"},      {0, 10, 1, ""},      {-255, 16, 9, "FF"}, {-12, 10, 3, "12"},
        {12345, 10, 3, "45"}, {-12, 10, 4, "-12"}, {5, 17, 9, ""},      {INT64_MIN, 10, 21, "-9223372036854775808"}};
    for (const auto& c : cases) {
        char text[21];
        EXPECT_STREQ(intToString(c.value, text, c.base, c.size), c.expected);
    }
}

TEST(Text, DatesAndTimesAreLocal)
{
    std::tm local = {};
    local.tm_year = 116, local.tm_mon = 2, local.tm_mday = 7, local.tm_hour = 9, local.tm_min = 5, local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    char text[32];
    formatDate(text, sizeof text, time);
    EXPECT_STREQ(text, "2016/Mar/7");
    formatTime(text, sizeof text, time);
    EXPECT_STREQ(text, "09:05:00");
    EXPECT_EQ(formatDate(text, sizeof text, INT64_MAX), 0);
    EXPECT_STREQ(text, "");
}

TEST(ListTokenizer, SkipsShortEntriesExceptTheLast)
{
    const auto entriesOf = [](const char* list) {
        std::vector<std::string> entries;
        ListTokenizer tokenizer;
        for (const char* entry = tokenizer.start(list); entry; entry = tokenizer.next())
            entries.emplace_back(entry);
        return entries;
    };
    EXPECT_THAT(entriesOf("ab;c;;de;"), ElementsAre("ab", "de"));
    EXPECT_THAT(entriesOf("ab;c"), ElementsAre("ab", "c"));
    EXPECT_THAT(entriesOf(nullptr), ElementsAre());
    // An overlong entry is cut at 1023 characters and its rest is dropped, not returned as a
    // further entry.
    EXPECT_THAT(entriesOf((std::string(2000, 'x') + ";yz").c_str()), ElementsAre(std::string(1023, 'x'), "yz"));
}

TEST(CharBuffer, LeavesTheBorrowedBufferWhenItIsFull)
{
    const LeakCheck leaks;
    char borrowed[6] = "ab";
    CharBuffer text(borrowed, sizeof borrowed, CharBuffer::Contents::Keep);
    text.appendInt(-12);
    EXPECT_EQ(text.data(), borrowed);
    {
        const FailAllocation failure;
        EXPECT_FALSE(text.append("c"));
    }
    std::string expected = "ab-12";
    for (int i = 0; i < 10; ++i) {
        // The source is the buffer itself, which may move while it grows. Five characters doubled
        // ten times make 5120.
        text.append(text.data());
        expected += expected;
    }
    EXPECT_EQ(text.data(), expected);
}

TEST(CharString, CopiesShareUntilOneIsWritten)
{
    forEachFailingAllocation([](const FailAllocation& failure) {
        const CharString original = "smoke";
        CharString copy = original;
        EXPECT_EQ(copy.ptr(), original.ptr());
        // The first call cuts the copy to "smo"; the second must keep that text while it grows, so
        // that writing one letter gives "emo".
        char* text = copy.reserve(3, true) ? copy.reserve(100, true) : nullptr;
        if (failure.happened())
            return;
        text[0] = 'e';
        EXPECT_STREQ(copy.ptr(), "emo");
        EXPECT_STREQ(original.ptr(), "smoke");
    });
}

TEST(Lookup3, GivesThePublishedValues)
{
    EXPECT_EQ(lookup3("", 0), 0xDEADBEEFu);
    EXPECT_EQ(lookup3("Four score and seven years ago", 30), 0x17770551u);
}

} // namespace
