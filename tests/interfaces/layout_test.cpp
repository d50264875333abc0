/*
 * Checks the slot arithmetic of layout.h on small classes whose tables can be counted by hand. The
 * tests take member pointers, read the entries that this compiler gave them and compare the
 * converted slots with those expected of the hosts' compiler. They make no objects, since the
 * pointer's own bits hold the entry. The expected numbers follow from the order of the
 * declarations, so moving one changes them.
 */
#include "tests/interfaces/layout.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

struct Plain {
    int first;
    double second;
};

// The destructor in second place leaves zero ahead of it, whose slot must not shift, and two
// functions behind it, whose slots drop by one.
struct Interface {
    virtual void zero() = 0;
    virtual ~Interface() = default;
    virtual void two() = 0;
    virtual int three(int) = 0;
    void notVirtual() {}
};

struct Derived : Interface {
    int field = 0;
};

struct First {
    virtual ~First() = default;
    virtual void first() {}
};

struct Second {
    virtual ~Second() = default;
    virtual void second() {}
    virtual void other() {}
};

// New functions among overrides of the second base: the hosts' compiler numbers only the new ones in the first
// table, after First's two slots.
struct Both : First, Second {
    virtual void added() {}
    void second() override {}
    virtual void later() {}
    void other() override {}
    virtual void last() {}
};

struct Overloads {
    virtual ~Overloads() = default;
    virtual void set(int) {}
    virtual void set(int, int) {}
    virtual void after() {}
};

TEST(Layout, ReadsTheSlotsThatTheHostsCompilerAssigns)
{
    EXPECT_EQ(compilerSlotOf(&Interface::zero), 0);
    EXPECT_EQ(compilerSlotOf(&Interface::two), 3); // The destructor takes two entries here.
    EXPECT_EQ(hostSlotOf(&Interface::zero, 1), 0);
    EXPECT_EQ(hostSlotOf(&Interface::two, 1), 2);
    EXPECT_EQ(hostSlotOf(&Interface::three, 1), 3);
    EXPECT_EQ(compilerSlotOf(&Interface::notVirtual), -1);
}

TEST(Layout, LeavesOverridesOfASecondBaseOutOfTheFirstTable)
{
    // GCC's first table of Both holds the destructor at 0 and 1, first 2, added 3, second 4, later
    // 5, other 6 and last 7, so this list is 4 and 6. For last, 7 less one destructor entry is 6,
    // and less the two repeated entries is 4.
    const std::ptrdiff_t repeated[] = {compilerSlotOf(&Both::second), compilerSlotOf(&Both::other)};
    EXPECT_EQ(compilerSlotOf(&Both::later), 5) << "GCC gives the override before it an entry";
    const struct {
        const char* name;
        std::ptrdiff_t hostSlot;
        std::ptrdiff_t read;
    } rows[] = {
        {"first", 1, hostSlotOf(&Both::first, 0, repeated)},
        {"added", 2, hostSlotOf(&Both::added, 0, repeated)},
        {"later", 3, hostSlotOf(&Both::later, 0, repeated)},
        {"last", 4, hostSlotOf(&Both::last, 0, repeated)},
        {"the override, which has no slot here", -1, hostSlotOf(&Both::second, 0, repeated)},
        {"the override in its own base's table", 1, hostSlotOf(&Second::second, 0)},
        {"the length of the first table", 5, hostTableLength<Both>(0, repeated)},
        {"the length of the second base's table", 3, hostTableLength<Second>(0)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.read, row.hostSlot) << row.name;
}

TEST(Layout, ReversesNewOverloadsOfOneName)
{
    using SetOne = void (Overloads::*)(int);
    using SetTwo = void (Overloads::*)(int, int);
    const std::ptrdiff_t set[] = {compilerSlotOf(SetOne(&Overloads::set)), compilerSlotOf(SetTwo(&Overloads::set))};
    // The set has entries 2 and 3. For the second overload the mirror is 2 + 3 - 3 = 2, less one
    // for the destructor: slot 1.
    EXPECT_EQ(hostSlotOfOverload(SetTwo(&Overloads::set), 0, set), 1);
    EXPECT_EQ(hostSlotOfOverload(SetOne(&Overloads::set), 0, set), 2);
    EXPECT_EQ(hostSlotOf(&Overloads::after, 0), 3);
    // Entries 2 and 4 span three places for two functions.
    const std::ptrdiff_t apart[] = {compilerSlotOf(SetOne(&Overloads::set)), compilerSlotOf(&Overloads::after)};
    EXPECT_EQ(hostSlotOfOverload(SetOne(&Overloads::set), 0, apart), -1) << "a set with a gap is not one group";
}

TEST(Layout, CountsTheSlotsOfATable)
{
    // The probe function lands on entry 5, behind three functions and two destructor entries.
    EXPECT_EQ(hostTableLength<Interface>(1), 4);
    EXPECT_EQ(hostTableLength<Derived>(1), 4) << "a class that adds nothing keeps its base's table";
}

static_assert(offsetof(Plain, second) == 8);
static_assert(offsetof(Derived, field) == 8, "after the pointer to the table");

} // namespace
