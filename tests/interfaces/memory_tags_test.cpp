// The memory accounts: the renderer's allocator enters tags into the table of the provider installed for a thread,
// holding the provider's lock, and makes the tag data records; the product's counted strings share their layout.

#include "kutils/char_string.h"
#include "kutils/tag_data_provider.h"
#include "tests/interfaces/tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace Interfaces;
using namespace KUtils;

using Record = SharedBuffer::Record;
static_assert(offsetof(Record, reallocate) == 0 && offsetof(Record, release) == 8 && offsetof(Record, data) == 16);
static_assert(offsetof(Record, references) == 24 && sizeof(Record::references) == 4 && sizeof(Record) == 32);
static_assert(sizeof(CharString) == 8 && sizeof(TagData) == 8, "one pointer to the shared record");

// The provider as the allocator finds it: the lock, the live table, the current tag and one word more.
static_assert(offsetof(ThreadTagDataProvider, lock) == 0);
static_assert(offsetof(ThreadTagDataProvider, table) == sizeof(CRITICAL_SECTION));
static_assert(sizeof(CriticalSection) == sizeof(CRITICAL_SECTION), "arrays of them are arrays of sections");
static_assert(offsetof(ThreadTagDataProvider, tag) == offsetof(ThreadTagDataProvider, table) + 32);
static_assert(offsetof(ThreadTagDataProvider, rendererWord) == offsetof(ThreadTagDataProvider, tag) + 8);

TEST(MemoryTagsInterface, ACountedStringHoldsTheSharedRecord)
{
    const CharString text("abc");
    const auto* const record = readAt<const Record*>(&text, 0);
    EXPECT_EQ(record->data, text.ptr());
    EXPECT_EQ(record->references, 1);
    EXPECT_EQ(record->reallocate, &vrealloc);
    EXPECT_EQ(record->release, &vfree);
}

TEST(MemoryTagsInterface, TheTagTableKeepsTheRenderersFieldsAndPackedEntries)
{
    static_assert(sizeof(TagTable) == 32);
    TagTable table;
    // Set up as every provider's table is: entries, capacity, size, hop range, minimum and maximum load, expected
    // count.
    EXPECT_EQ(readAt<std::uint32_t>(&table, 8), 16u);
    EXPECT_EQ(readAt<std::uint32_t>(&table, 12), 0u);
    EXPECT_EQ(readAt<std::uint32_t>(&table, 16), 4u);
    EXPECT_EQ(readAt<float>(&table, 20), 0.25f);
    EXPECT_EQ(readAt<float>(&table, 24), 0.8f);
    EXPECT_EQ(readAt<std::uint32_t>(&table, 28), 10u);

    const TagData data(8);
    constexpr std::uint64_t kTag = 0x1122334455667788;
    const std::uint32_t slot = table.findOrInsert(MemoryTag{kTag});
    table.setDataAt(slot, data);
    EXPECT_EQ(readAt<std::uint32_t>(&table, 12), 1u);

    // Entries of 17 bytes: the tag, the counted record, and 1 for empty.
    const auto* const entries = readAt<const std::byte*>(&table, 0);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::byte* const entry = entries + 17 * i;
        EXPECT_EQ(readAt<std::uint8_t>(entry, 16), i == slot ? 0 : 1) << "entry " << i;
        if (i == slot) {
            EXPECT_EQ(readAt<std::uint64_t>(entry, 0), kTag);
            EXPECT_EQ(readAt<const Record*>(entry, 8), data.record());
        }
    }
    EXPECT_EQ(data.referenceCount(), 2);
}

} // namespace
