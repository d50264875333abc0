/*
 * Checks CdrArray's growth, ownership, removal and sorting, and the allocation helpers, against
 * small worked cases. Many cases use strings as elements because they own heap memory, so a wrong
 * copy, move or destructor shows as a leak or a changed text. The order of declarations matters: a
 * leak check comes before the arrays it watches and so outlives them, and a failure is armed only
 * after the data it must not disturb exists.
 */
#include "cdrutils/array.h"

#include "cdrutils/allocation.h"
#include "cdrutils/string.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"

#include <gmock/gmock.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace CDRUtils;
using namespace TestSupport;
using testing::Each;
using testing::ElementsAre;

/// One string for each letter, so that a lost or doubled element shows on the heap.
CdrArray<CdrString> letters(std::string_view text)
{
    CdrArray<CdrString> array;
    // Leaves no spare room, so that growing three letters to four has to allocate, as the failed
    // growth below requires.
    EXPECT_TRUE(array.reserve(static_cast<int>(text.size()), true));
    for (const char& letter : text)
        EXPECT_TRUE(array.emplace(std::string_view(&letter, 1)));
    return array;
}

std::string joined(const CdrArray<CdrString>& array)
{
    std::string text;
    for (const CdrString& item : array)
        text += item.ptr();
    return text;
}

struct Record {
    int key, serial;
    bool operator==(const Record&) const = default;
};

struct ByKey : CdrArray<Record> {
    // True means that a belongs after b, so sort() yields ascending keys. Serials take no part.
    bool compare(const Record& a, const Record& b) const override { return a.key > b.key; }
};

TEST(CdrArray, GrowsByAQuarterButAtLeastEight)
{
    // The spare room is the larger of 8 and a quarter of the size: 31 gives 31 + 8 = 39, and 100
    // gives 100 + 25 = 125.
    for (const auto& [size, capacity] : {std::pair{0, 0}, {1, 9}, {31, 39}, {100, 125}, {1000, 1250}}) {
        CdrArray<float> loose, exact;
        ASSERT_TRUE(loose.setSize(size) && exact.setExactSize(size));
        EXPECT_EQ(loose.capacity(), capacity);
        EXPECT_EQ(exact.capacity(), size);
    }
}

TEST(CdrArray, SizesAtTheLimitsOfTheIndexTypeNeverWrapAround)
{
    const LogCapture log;
    CdrArray<char, std::int8_t> bytes;
    ASSERT_TRUE(bytes.setSize(125));
    // A quarter more would be 156, so the capacity stops at the limit of int8_t. Three more bytes
    // would need 128 and are refused.
    EXPECT_EQ(bytes.capacity(), 127);
    EXPECT_FALSE(bytes.appendAll(std::string_view("abc")));
    EXPECT_FALSE(bytes.setSize(-1));
    EXPECT_EQ(bytes.count(), 125);
    EXPECT_THAT(log.text(), testing::EndsWith("\n[ERROR] CdrArray setSize() with a negative newsz!\n"));

    // (2^61 + 1) * 8 bytes would wrap around to 8, and 2^64 - 4 plus a quarter to a smaller count.
    EXPECT_FALSE((CdrArray<double, std::int64_t>().setExactSize((std::int64_t{1} << 61) + 1)));
    EXPECT_FALSE((CdrArray<int, std::uint64_t, true>().setSize(UINT64_MAX - 3)));
}

TEST(CdrArray, AFailedGrowthDestroysTheElementsAndEmptiesIt)
{
    const LeakCheck leaks;
    CdrArray<CdrString> array = letters("abc");
    const FailAllocation failure;
    EXPECT_FALSE(array.setSize(4));
    EXPECT_TRUE(array.empty() && array.capacity() == 0 && !array.data());
    EXPECT_EQ(leaks.liveBlocks(), 0);
}

TEST(CdrArray, ZeroedStorageIsZeroOnlyWhenNew)
{
    CdrArray<int, int, true> array;
    // The second 7 survives shrinking to 1 and growing back to 2, as the storage is the same. Only
    // the growth to 4 brings new, zeroed places.
    ASSERT_TRUE(array.setExactSize(2, 7) && array.setSize(1) && array.setSize(2) && array.setSize(4));
    EXPECT_THAT(std::span(array), ElementsAre(7, 7, 0, 0));
}

TEST(CdrArray, ArgumentsMayBeItsOwnElements)
{
    const LeakCheck leaks;
    CdrArray<CdrString> filled = letters("ab"), moved = letters("ab"), doubled = letters("ab"), split = letters("ab");
    // Apart from the final z, the arguments lie in storage that the call itself may replace or
    // shift. The moved string leaves an empty one behind, hence "ba"; split goes from ab to aab,
    // baab and baabz.
    ASSERT_TRUE(filled.setSize(4, &filled[1]));
    ASSERT_TRUE(moved.append(std::move(moved[0])));
    ASSERT_TRUE(doubled.appendAll(doubled));
    ASSERT_TRUE(split.insert(1, split[0]) && split.insert(0, split[2]) && split.insert(4, "z"));
    EXPECT_EQ(joined(filled), "abbb");
    EXPECT_EQ(joined(moved), "ba");
    EXPECT_EQ(joined(doubled), "abab");
    EXPECT_EQ(joined(split), "baabz");
}

TEST(CdrArray, RemovesOnlyTheNamedElements)
{
    // Without keepOrder the hole is filled from the end: dropping a and b from abcde moves d and e
    // to the front. A count past the end is cut, and an index outside removes nothing.
    const struct {
        int index, n;
        bool keepOrder;
        const char* expected;
    } cases[] = {{1, 2, true, "ade"},   {0, 1, false, "ebcd"}, {0, 2, false, "dec"},   {2, 2, false, "abe"},
                 {4, 1, false, "abcd"}, {3, 9, true, "abc"},   {-1, 1, true, "abcde"}, {5, 1, true, "abcde"}};
    const LeakCheck leaks;
    for (const auto& c : cases) {
        CdrArray<CdrString> array = letters("abcde");
        array.remove(c.index, c.n, c.keepOrder);
        EXPECT_EQ(joined(array), c.expected);
    }
}

TEST(CdrArray, NestedArraysAreCopiedInDepthAndSurviveRelocation)
{
    const LeakCheck leaks;
    CdrArray<CdrArray<CdrString>> table;
    ASSERT_TRUE(table.setExactSize(2, letters("xy")) && table.setSize(100));
    const auto copy = table;
    table[1][0] = "z";
    EXPECT_EQ(joined(table[0]) + joined(table[1]) + joined(copy[1]) + joined(copy[99]), "xyzyxy");
}

TEST(CdrArray, ShortRangesGetTheExchangeSortsOrderOfEqualElements)
{
    ByKey array;
    ASSERT_TRUE(array.assign(std::vector<Record>{{9, 0}, {2, 1}, {2, 2}, {1, 3}}));
    // Sorting starts at index 1, so the 9 stays in front. Exchanging (2, 1) with (1, 3) puts it
    // behind (2, 2), where it stays; a stable sort would fail here.
    array.sort(1);
    EXPECT_THAT(std::span(array), ElementsAre(Record{9, 0}, Record{1, 3}, Record{2, 2}, Record{2, 1}));
}

TEST(CdrArray, SortsAlikeWithAndWithoutMemoryAndFindsWhatItHolds)
{
    std::mt19937 random(5);
    for (const int size : {0, 1, 6, 7, 13, 100, 3001}) {
        ByKey array;
        // The serial is the original place, so the comparison with the starved copy also covers
        // the order of equal keys.
        for (int i = 0; i < size; ++i)
            ASSERT_TRUE(array.append({static_cast<int>(random() % 50) * 2, i}));
        const std::vector original(array.begin(), array.end());
        ByKey starved = array;
        array.sort();
        {
            const FailAllocation failure;
            starved.sort();
        }
        EXPECT_TRUE(std::ranges::is_sorted(array, {}, &Record::key));
        EXPECT_TRUE(std::ranges::is_permutation(array, original));
        EXPECT_TRUE(std::ranges::equal(array, starved));

        for (int key = -1; key <= 100; ++key) {
            // A missing key may give a negative number or the index of another key, so the key
            // found there decides.
            const int index = array.findSorted({key, 0});
            EXPECT_EQ(index >= 0 && array[index].key == key, std::ranges::count(original, key, &Record::key) > 0);
        }
    }
}

TEST(Allocation, AZeroedArrayGetsASecondChance)
{
    const LogCapture log;
    const FailAllocation failure;
    HeapArray<int> numbers;
    ASSERT_TRUE(newZeroedArray(numbers, 300));
    EXPECT_THAT(std::span(numbers.get(), 300), Each(0));
    EXPECT_EQ(log.text(), "[ERROR] newZeroedArray failed to allocate ENOMEM 300\n"
                          "Retry newZeroedArray with newArray and memset\n"
                          "Retry newZeroedArray with newArray and memset result = 1\n");
}

TEST(Allocation, AThrowingConstructorIsALogLineAndNoLeak)
{
    static int fuse;
    struct Fragile {
        Fragile()
        {
            if (--fuse == 0)
                throw std::bad_alloc();
        }
        CdrString name = "fragile";
    };

    const LogCapture log;
    const LeakCheck leaks;
    HeapArray<Fragile> many;
    HeapPtr<Fragile> one;
    // The third of five constructors throws, so two finished objects and the block must be
    // released.
    fuse = 3;
    EXPECT_FALSE(newArray(many, 5));
    // For an element size that is a multiple of 8, the byte count wraps around to the size of one
    // element.
    EXPECT_FALSE(newArray(many, SIZE_MAX / 8 + 2));
    fuse = 1;
    EXPECT_FALSE(newObject(one));
    EXPECT_EQ(log.text(), "[ERROR] newArray failed to allocate 5\n[ERROR] newObject failed to allocate!\n");
    EXPECT_TRUE(newArray(many, 5) && newObject(one));
}

} // namespace
