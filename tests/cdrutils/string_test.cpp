/*
 * Checks the string class at its edges, along with the tokenizer, the numeric locale guard and the
 * hash. Several tests run the same edits under failing allocations and count live blocks, so they
 * cover ownership as well as text. A string whose operation fails ends up empty but usable.
 */
#include "cdrutils/string.h"

#include "cdrutils/hash.h"
#include "cdrutils/numeric_locale.h"
#include "cdrutils/tokenizer.h"
#include "kutils/file.h"
#include "tests/support/heap.h"
#include "tests/support/paths.h"

#include <gmock/gmock.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using namespace CDRUtils;
using namespace TestSupport;
using namespace std::string_literals;

TEST(CdrString, SearchesAndSlicesStayWithinTheText)
{
    const CdrString text = "abcdef";
    EXPECT_EQ(text.substr(3, 100).view(), "def");
    // A negative start is moved to 0 without shortening the count, so two characters still come
    // back.
    EXPECT_EQ(text.substr(-2, 2).view(), "ab");
    EXPECT_EQ(text.substr(10, 2).view(), "");
    EXPECT_EQ(text.substr(1, -1).view(), "");
    EXPECT_EQ(text.find("ef", -5), 4);
    EXPECT_EQ(text.find("efg"), -1);
    EXPECT_EQ(text.findChar('a', 1), -1);

    CdrString empty = static_cast<const char*>(nullptr);
    empty.dropLast();
    empty.setLength(-1);
    // A null pointer compares equal to an empty string and to no other.
    EXPECT_TRUE(empty.equals(nullptr) && empty.lastChar() == 0 && !text.equals(nullptr));
}

TEST(CdrString, ReplacesLeftToRightWithoutOverlaps)
{
    const struct {
        const char *text, *what, *with, *expected;
        // In "aaaaa" the pairs at 0 and 2 are replaced and the last letter stays. In "aba" the
        // inserted "aa" is not searched again, which would never end. An empty search text or a
        // null replacement changes nothing and counts 0.
        int count;
    } cases[] = {{"aaaaa", "aa", "b", "bba", 2}, {"aba", "a", "aa", "aabaa", 2}, {"a.b", ".", "", "ab", 1},
                 {"abc", "x", "y", "abc", 0},    {"abc", "", "y", "abc", 0},     {"abc", "a", nullptr, "abc", 0}};
    for (const auto& c : cases) {
        CdrString text = c.text;
        EXPECT_EQ(text.replaceAll(c.what, c.with), c.count);
        EXPECT_STREQ(text.ptr(), c.expected);
    }
}

TEST(CdrString, ArgumentsMayPointIntoItAndAFailureEmptiesIt)
{
    // The accented letter takes two bytes, so ptr() + 1 starts at it and ptr() + 3 at the final
    // "m". Each edit reads from the buffer that it is about to change or replace.
    const std::pair<void (*)(CdrString&), const char*> cases[] = {
        {[](CdrString& s) { s.append(s); }, "d\xC3\xBDmd\xC3\xBDm"},
        {[](CdrString& s) { s.assign(s.ptr() + 1); }, "\xC3\xBDm"},
        {[](CdrString& s) { s.format("%s-%04d-%s", s.ptr(), 7, s.ptr() + 3); }, "d\xC3\xBDm-0007-m"},
        {[](CdrString& s) { s.replaceAll("d", s.ptr()); }, "d\xC3\xBDm\xC3\xBDm"},
        {[](CdrString& s) { s = "<long enough to grow>" + s; }, "<long enough to grow>d\xC3\xBDm"},
    };
    for (const auto& [edit, expected] : cases)
        forEachFailingAllocation([&](const FailAllocation& failure) {
            CdrString text(TEXT("d\u00FDm"));
            // The failure struck while the text was being built, so there is nothing to edit in
            // this round.
            if (failure.happened())
                return;
            edit(text);
            // A failed edit leaves the empty string, not the old text or half of the new one.
            EXPECT_STREQ(text.ptr(), failure.happened() ? "" : expected);
        });
}

TEST(CdrString, AnEmptyStringOwnsABlockYetGetsByWithoutOne)
{
    const LeakCheck leaks;
    {
        const CdrString empty;
        EXPECT_EQ(leaks.liveBlocks(), 1);
    }
    CdrString string;
    CdrString moved = "moved";
    {
        const FailAllocation noMemory(1, true);
        // Takes over the block of `moved`, which is left without one and cannot get another while
        // allocations fail.
        const CdrString taken(std::move(moved));
        const CdrString unallocated;
        for (CdrString* text : {&string, &moved}) {
            EXPECT_FALSE(text->append("abc"));
            text->truncate(0);
            text->setLength(-1);
            EXPECT_STREQ(text->ptr(), "");
        }
        EXPECT_STREQ(unallocated.ptr(), "");
        // `string` keeps its block through the failed append; `moved` and `unallocated` have none.
        EXPECT_EQ(leaks.liveBlocks(), 2) << "those of `string` and `taken`";
    }
    // With memory back, both strings work again, including the one whose block was taken.
    EXPECT_TRUE(string.append("abc") && moved.append("def"));
    EXPECT_EQ((string + moved).view(), "abcdef");
}

TEST(CdrString, TheWideCopyOutlivesAGrowth)
{
    const LeakCheck leaks;
    CdrString text = "\xF0\x9F\x94\xA5 fire";
    const WCHAR* wide = text.wide();
    // The argument is the string's own wide copy, and appending makes the string grow while it is
    // being read.
    text.appendWide(wide);
    EXPECT_EQ(std::basic_string(wide), TEXT("\U0001F525 fire"));
    EXPECT_EQ(std::basic_string(text.wide()), TEXT("\U0001F525 fire\U0001F525 fire"));
}

TEST(CdrString, DoesNotTrustALengthFromAFile)
{
    // The first four bytes hold the length, lowest byte first: 3 before "abcd" gives "abc", while
    // 5 asks for more than is there. The s suffix keeps the zero bytes, at which a plain literal
    // would be cut off.
    const std::pair<std::string, const char*> cases[] = {{"\3\0\0\0abcd"s, "abc"},   {"\0\0\0\0"s, ""},
                                                         {"\5\0\0\0abcd"s, nullptr}, {"\xFF\xFF\xFF\xFFxy"s, nullptr},
                                                         {"\0\0\0\x70xy"s, nullptr}, {"\3\0"s, nullptr}};
    const TempDir folder;
    for (const auto& [bytes, expected] : cases) {
        writeFile(folder.file("string"), bytes);
        const KUtils::FilePtr file(KUtils::fopenUtf8(folder.file("string").c_str(), "rb"));
        // Starts with some text, so that a failed read has to clear it.
        CdrString text = "the previous text";
        const FailAllocation noLargeBlock;
        EXPECT_EQ(text.readFromFile(file.get()), expected != nullptr);
        EXPECT_TRUE(text.equals(expected));
        // A huge length must be turned down before a block of that size is asked for.
        EXPECT_FALSE(noLargeBlock.happened());
    }
}

TEST(CdrTokenizer, SplitsAtBlanksSeparatorsAndHighBytes)
{
    CdrTokenizer tokenizer("  ab,cd\n;ef\xE9g \n");
    std::vector<std::string> tokens;
    for (CdrString token; tokenizer.nextToken(token, ",;");)
        tokens.emplace_back(token.ptr());
    EXPECT_THAT(tokens, testing::ElementsAre("ab", "cd", "ef", "g"));
    // Lines count from 0. The second newline is passed by the last call, which finds no further
    // token.
    EXPECT_EQ(tokenizer.line(), 2);
}

TEST(CNumericLocale, PrintsAPointAndRestoresTheComma)
{
    // The first name is the one Windows knows, the second the usual one elsewhere.
    if (!std::setlocale(LC_NUMERIC, "German") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    {
        const CNumericLocale point;
        EXPECT_STREQ(CdrString::formatted("%.1f", 1.5).ptr(), "1.5");
    }
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    // The locale belongs to the whole process, so later tests would otherwise print commas.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(HashBytes, MatchesValuesWorkedOutSeparately)
{
    const auto hash = [](std::uint32_t seed, const void* bytes, int count, bool fixedStart) {
        // hashBytes() updates the seed in place; the lambda's own copy turns that into a return
        // value.
        hashBytes(seed, bytes, count, fixedStart);
        return seed;
    };
    const float point[] = {1, 2, 3};
    EXPECT_EQ(hash(99, nullptr, 0, true), 0x378F075Du);
    EXPECT_EQ(hash(5, point, sizeof point, true), 0x39943653u);
    EXPECT_EQ(hash(1, "abcde", 5, false), 0xAB078616u);
}

} // namespace
