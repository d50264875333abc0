// The growable array and the string, which cross every boundary of the bridge: inside frames, particle systems and
// channel mappings, and as arguments. Another module reads them by their bytes, so these checks do too.

#include "cache/frame_data.h"
#include "cache/readers/grid_mapping.h"
#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "precompute/fire_light_props.h"
#include "tests/interfaces/layout.h"
#include "tests/interfaces/tables.h"
#include "tests/support/heap.h"

#include <gtest/gtest.h>

#include <cstring>

class INode;

namespace {

using namespace Interfaces;
using CDRUtils::CdrArray;
using CDRUtils::CdrString;

// After the table pointer: data, count, capacity and growth divisor, the last three as wide as the index.
struct ArrayLayout {
    std::size_t data, count, capacity, growthDivisor, size;
};
// The eight-byte data pointer ends at 16. Three 4-byte fields then end at 28, which alignment
// rounds up to 32; three 8-byte fields end at 40 exactly.
constexpr ArrayLayout kIntIndexed{8, 16, 20, 24, 32};
constexpr ArrayLayout kLongLongIndexed{8, 16, 24, 32, 40};

static_assert(sizeof(CdrArray<int, int, 0, 1>) == kIntIndexed.size);
static_assert(sizeof(CdrArray<int, long long, 0, 1>) == kLongLongIndexed.size, "32 of them lie inside each frame");
static_assert(sizeof(CdrArray<float, long long, 1, 1>) == kLongLongIndexed.size);
static_assert(sizeof(CdrArray<unsigned short, unsigned long long, 1, 1>) == kLongLongIndexed.size);
// A fire light is seven floats: colour, world position and size, in that order.
static_assert(sizeof(FireLightProps) == 28 && alignof(FireLightProps) == 4);
static_assert(offsetof(FireLightProps, color) == 0 && offsetof(FireLightProps, position) == 12 &&
              offsetof(FireLightProps, size) == 24);
static_assert(std::is_base_of_v<CDRUtils::CdrArrayBase<float, long long, 1>, CdrArray<float, long long, 0, 1>>);

// Fills an array through its own methods and reads the fields back by offset. Index is taken from
// count(), so that each read is as wide as the field.
template <class Array>
void expectLayout(const ArrayLayout& layout)
{
    using Index = decltype(std::declval<Array>().count());
    SCOPED_TRACE(testing::Message() << sizeof(typename Array::value_type) << "-byte elements, " << sizeof(Index)
                                    << "-byte index");
    Array array;
    EXPECT_EQ(readAt<Index>(&array, layout.growthDivisor), 4);
    ASSERT_TRUE(array.setSize(100));
    EXPECT_EQ(readAt<void*>(&array, layout.data), static_cast<void*>(array.data()));
    EXPECT_EQ(readAt<Index>(&array, layout.count), 100);
    // Growth adds a quarter, the divisor being 4: 100 + 100 / 4 = 125.
    EXPECT_EQ(readAt<Index>(&array, layout.capacity), 125);

    const Array copy(array);
    // A copy is allocated to fit, without the spare quarter, yet keeps the divisor for its own
    // later growth.
    EXPECT_EQ(readAt<Index>(&copy, layout.capacity), 100);
    EXPECT_EQ(readAt<Index>(&copy, layout.growthDivisor), 4);
}

TEST(ArrayInterface, FieldsLieWhereOtherModulesReadThem)
{
    expectLayout<CdrArray<int, int, 0, 1>>(kIntIndexed);
    expectLayout<CdrArray<char, int, 0, 1>>(kIntIndexed);
    expectLayout<CdrArray<int, long long, 0, 1>>(kLongLongIndexed);
    expectLayout<CdrArray<float, long long, 1, 1>>(kLongLongIndexed);
    expectLayout<CdrArray<unsigned short, unsigned long long, 1, 1>>(kLongLongIndexed);
    // The two arrays of the volume shader's data block that the main plug-in reads.
    expectLayout<CdrArray<INode*>>(kIntIndexed);
    expectLayout<CdrArray<FireLightProps>>(kIntIndexed);
}

TEST(ArrayInterface, TheDestructorComesFirstAndThenTheOrder)
{
    // Slot 0 holds the destructor, so compare must be slot 1; a virtual function declared ahead of
    // it would shift it for modules that call by slot.
    EXPECT_EQ(hostSlotOf(&CdrArray<int, int, 0, 1>::compare, 0), 1);
    EXPECT_EQ(hostSlotOf(&CdrArray<float, long long, 1, 1>::compare, 0), 1);
    EXPECT_EQ(hostSlotOf(withSignature<bool(const int&, const int&) const>(&CindraFramePartSys::IDORD::compare), 0), 1);
    // The inner parentheses keep the template's commas from splitting the macro's arguments.
    EXPECT_EQ((hostTableLength<CdrArray<int, int, 0, 1>>(0)), 2);
    EXPECT_EQ((hostTableLength<CdrArray<float, long long, 1, 1>>(0)), 2);
}

// A string is one pointer to its characters; the block begins 16 bytes before them.
constexpr Field kStringHeader[] = {{"capacity", 0, 4}, {"length", 4, 4}, {"wide", 8, 8}};
constexpr std::size_t kHeaderBytes = 16;

static_assert(sizeof(CdrString) == 8);
INTERFACE_FIELD(CdrString::Header, kStringHeader, capacity);
INTERFACE_FIELD(CdrString::Header, kStringHeader, length);
INTERFACE_FIELD(CdrString::Header, kStringHeader, wide);
static_assert(fillsObject(kStringHeader, kHeaderBytes, 0));

// Takes the pointer from the object's bytes, where it is the only field, without going through the
// class.
char* textOf(const CdrString& string)
{
    return readAt<char*>(&string, 0);
}

std::int32_t headerWord(const CdrString& string, const char* name)
{
    return readAt<std::int32_t>(textOf(string) - kHeaderBytes, fieldOf(kStringHeader, name).offset);
}

/// Makes room for `length` characters as a module built against the string's layout does: a new block, the old
/// header and text copied into it, the old block freed.
void growElsewhere(CdrString& string, std::int32_t length)
{
    char* text = textOf(string);
    // The spare room is about an eighth: a length of 40 gives 40 + 57 / 8 = 47.
    const std::int32_t capacity = length + (length + 17) / 8;
    auto* block = static_cast<char*>(vmalloc(kHeaderBytes + 1 + capacity));
    // The extra byte takes the terminator along. The header is copied too, so the old capacity
    // arrives with it and has to be overwritten next.
    std::memcpy(block, text - kHeaderBytes, kHeaderBytes + 1 + headerWord(string, "length"));
    std::memcpy(block + fieldOf(kStringHeader, "capacity").offset, &capacity, sizeof capacity);
    // This needs a heap block that belongs to this string alone; a shared or static empty text
    // could not be freed here.
    vfree(text - kHeaderBytes);
    char* grown = block + kHeaderBytes;
    std::memcpy(static_cast<void*>(&string), &grown, sizeof grown);
}

TEST(StringInterface, EveryEmptyStringHasABlockThatAnotherModuleMayGrow)
{
    // Members are initialised in the order declared, so empty has to stand before copied, which is
    // made from it.
    struct Holder {
        CdrString moved{"moved away"};
        CdrString empty;
        CdrString copied{empty};
        CdrString emptied{"emptied"};
        CdrString replaced{"xx"};
        CindraFrameData frame;
        CacheIO::GridMapping mapping;
        CdrArray<CdrString> names;
    };
    const struct {
        const char* name;
        CdrString& (*pick)(Holder&);
        // A string that starts empty gets 0 + 17 / 8 = 2. One emptied later keeps what its first
        // text was given: 7 + 24 / 8 = 10 for seven characters, 2 + 19 / 8 = 4 for two.
        std::int32_t capacity;
    } cases[] = {
        {"default", [](Holder& h) -> CdrString& { return *h.names.emplace(); }, 2},
        {"moved from",
         [](Holder& h) -> CdrString& {
             // The local string is destroyed on return and the block it took goes with it, so the
             // member must have a block of its own by then.
             const CdrString taken(std::move(h.moved));
             return h.moved;
         },
         2},
        {"copy of an empty one", [](Holder& h) -> CdrString& { return h.copied; }, 2},
        {"assigned null, which keeps the block",
         [](Holder& h) -> CdrString& { return h.emptied.assign(nullptr), h.emptied; }, 7 + 24 / 8},
        {"replaced by nothing, which keeps the block",
         [](Holder& h) -> CdrString& { return h.replaced.replaceAll("x", ""), h.replaced; }, 2 + 19 / 8},
        {"a frame's path", [](Holder& h) -> CdrString& { return h.frame.path; }, 2},
        {"a mapping's name", [](Holder& h) -> CdrString& { return h.mapping.name; }, 2},
        {"a particle system's name",
         [](Holder& h) -> CdrString& {
             h.frame.setParticleSystemsCount(1);
             return h.frame.getParticleSystemAt(0)->name;
         },
         2},
    };
    for (const auto& [name, pick, capacity] : cases) {
        SCOPED_TRACE(name);
        // Declared before the holder, so it is destroyed after it, once the holder's strings are
        // gone.
        const TestSupport::LeakCheck leaks;
        Holder holder;
        CdrString& string = pick(holder);
        ASSERT_EQ(string.length(), 0);
        ASSERT_EQ(headerWord(string, "capacity"), capacity) << "a block of its own";
        EXPECT_EQ(headerWord(string, "length"), 0);

        growElsewhere(string, 40);
        string.append("filled by the main plug-in");
        EXPECT_STREQ(string.ptr(), "filled by the main plug-in");
        // The 26 characters fit into the capacity of 47, so append must have written into the
        // block grown above and not replaced it.
        EXPECT_EQ(headerWord(string, "capacity"), 40 + 57 / 8);
    }
}

TEST(StringInterface, TheHeaderKeepsTheWideCopy)
{
    CdrString string = "abc";
    const WCHAR* wide = string.wide();
    // The pointer that wide() returns has to be the one in the header, where another module would
    // find it. Making the wide copy leaves length at 3 and capacity at 3 + 20 / 8 = 5.
    EXPECT_EQ(readAt<const WCHAR*>(textOf(string) - kHeaderBytes, fieldOf(kStringHeader, "wide").offset), wide);
    EXPECT_EQ(headerWord(string, "length"), 3);
    EXPECT_EQ(headerWord(string, "capacity"), 3 + 20 / 8);
}

} // namespace
