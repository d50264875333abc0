#include "tests/interfaces/layout.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

struct Plain {
    int first;
    double second;
};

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

TEST(Layout, ReadsTheSlotsThatTheHostsCompilerAssigns)
{
    EXPECT_EQ(compilerSlotOf(&Interface::zero), 0);
    EXPECT_EQ(compilerSlotOf(&Interface::two), 3); // The destructor takes two entries here.
    EXPECT_EQ(hostSlotOf(&Interface::zero, 1), 0);
    EXPECT_EQ(hostSlotOf(&Interface::two, 1), 2);
    EXPECT_EQ(hostSlotOf(&Interface::three, 1), 3);
    EXPECT_EQ(compilerSlotOf(&Interface::notVirtual), -1);
}

static_assert(offsetof(Plain, second) == 8);
static_assert(offsetof(Derived, field) == 8, "after the pointer to the table");

} // namespace
