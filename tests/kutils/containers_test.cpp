#include "kutils/grow_array.h"
#include "kutils/sequence.h"
#include "kutils/tag_table.h"
#include "tests/support/heap.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace KUtils;
using namespace TestSupport;

TEST(GrowArray, GrowsByItsStepOrByDoubling)
{
    const struct {
        int step, first, second, capacity;
    } cases[] = {{100, 0, 1, 100}, {100, 0, 100, 200}, {0, 3, 7, 12}, {-1, 0, 7, 7}, {0, 9, 2, 9}};
    for (const auto& c : cases) {
        GrowArray<int> table(c.step);
        ASSERT_TRUE(table.setCount(c.first, true) && table.setCount(c.second));
        EXPECT_EQ(table.capacity(), c.capacity);
    }
}

TEST(GrowArray, KeepsItsElementsWhetherItCanGrowOrNot)
{
    forEachFailingAllocation([](const FailAllocation&) {
        GrowArray<int> table;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(table.append(i) || table.append(i));
        EXPECT_EQ(std::vector(table.begin(), table.end()), (std::vector{0, 1, 2, 3, 4}));
    });
}

TEST(SequenceST, NeverMovesAnElementAndThrowsWhenOutOfMemory)
{
    const LeakCheck leaks;
    SequenceST<Block<int>, 4> sequence;
    std::vector<const Block<int>*> appended, walked;
    for (int i = 0; i < 12; ++i)
        appended.push_back(&sequence.append(allocElements<int>(1)));

    const FailAllocation failure;
    EXPECT_THROW(sequence.append(), ExceptionMsg);
    for (const Block<int>& element : sequence)
        walked.push_back(&element);
    EXPECT_EQ(walked, appended);
}

TEST(AlignedBlocks, AreAlignedAndWholeOrNull)
{
    const LeakCheck leaks;
    for (std::size_t size = 0; size < 300; size += 7) {
        void* block = allocAligned(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 128, 0u);
        std::memset(block, 0xFF, size);
        freeAligned(block);
    }
    EXPECT_EQ(allocAligned(SIZE_MAX - 100), nullptr);
}

TEST(MemoryStatus, IsPlausible)
{
    EXPECT_GT(getAvailableMemoryMB(), 0);
    EXPECT_LE(getAvailableMemoryMB(), getTotalMemoryMB());
    EXPECT_EQ(getTotalMemoryMB() % 16, 0);
}

TEST(TagTable, HoldsEachTagOnceThroughDisplacementsAndGrowth)
{
    const LeakCheck leaks;
    std::mt19937_64 random(3);
    std::vector<std::pair<MemoryTag, TagData>> entered;
    TagTable table;
    for (int i = 1; i <= 5000; ++i) {
        const auto& [tag, data] = entered.emplace_back(MemoryTag{random()}, TagData(1));
        table.setDataAt(table.findOrInsert(tag), data);
        if (i == 13 || i == 14) {
            EXPECT_EQ(table.capacity(), i == 13 ? 16u : 32u);
        }
    }

    TagTable copy;
    copy.merge(table);
    copy.merge(copy);
    table.clear();
    for (const auto& [tag, data] : entered) {
        ASSERT_EQ(copy.find(tag).data(), data.data());
        ASSERT_EQ(data.referenceCount(), 2);
    }
    EXPECT_EQ(copy.size(), 5000u);
}

} // namespace
