/*
 * Drives the allocation functions directly and through two test libraries, counting live blocks to
 * see which allocations land on this heap. Injected failures, size limits and leak counts are
 * objects that act for the scope they stand in, so the place where each is declared decides which
 * allocations it touches. The last test sends an exception across a module boundary instead.
 */
#include "cdrutils/string.h"
#include "kutils/exception.h"
#include "tests/support/heap.h"

#include <windows.h>

#include <bit>
#include <cstddef>
#include <memory>
#include <new>

namespace {

using namespace TestSupport;

// The cast is unchecked, so Function must match the export's real signature. The library is never
// released, which keeps the returned pointer valid for the rest of the run.
template <class Function>
Function* exportOf(const WCHAR* library, const char* name)
{
    return std::bit_cast<Function*>(GetProcAddress(LoadLibraryW(library), name));
}

TEST(Heap, GrantsEmptyRequestsAndRefusesImpossibleOnes)
{
    const LeakCheck leaks;
    void* empty = vmalloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(empty) % 16, 0u);
    EXPECT_EQ(vmalloc(SIZE_MAX), nullptr);
    EXPECT_EQ(vcalloc(SIZE_MAX / 2 + 2, 2), nullptr) << "the product wraps around to 2";
    // A refused resize leaves the old block alone, so it still counts as the one live block and
    // can be resized again below.
    EXPECT_EQ(vrealloc(empty, SIZE_MAX), nullptr);
    EXPECT_EQ(leaks.liveBlocks(), 1);
    vfree(vrealloc(empty, 100'000));
    vfree(nullptr);
}

TEST(Heap, FailsOnRequest)
{
    const auto granted = [](std::size_t bytes) {
        void* block = vmalloc(bytes);
        vfree(block);
        return block != nullptr;
    };
    // The second request fails in both rounds; the third is granted only when andLater is false.
    for (const bool andLater : {false, true}) {
        const FailAllocation failure(2, andLater);
        EXPECT_TRUE(granted(1));
        EXPECT_FALSE(failure.happened());
        EXPECT_FALSE(granted(1));
        EXPECT_EQ(granted(1), !andLater);
    }
    const LimitAllocationSize limit(1000);
    EXPECT_TRUE(granted(1000));
    EXPECT_FALSE(granted(1001));
}

TEST(Heap, HintsHugePagesOnlyForLargeBlocksThatAreFilledWhole)
{
    constexpr std::size_t kLarge = 64 << 20;
    const struct {
        void* (*allocate)(std::size_t);
        std::size_t bytes;
        bool hinted;
    } cases[] = {
        {vmalloc, kLarge, true},
        {vmalloc, 1 << 20, false},
        {[](std::size_t bytes) { return vcalloc(bytes / 4, 4); }, kLarge,
         false}, // Zeroed, to be written here and there.
    };
    for (const auto& [allocate, bytes, hinted] : cases) {
        // The counter runs on across the cases, so only its difference tells what this allocation
        // added.
        const std::int64_t before = Host::Heap::hugePageHints();
        void* block = allocate(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Host::Heap::hugePageHints() - before, hinted ? 1 : 0) << bytes;
        vfree(block);
    }
}

TEST(Heap, ServesOperatorNewInsideTheBridgeOnly)
{
    const auto makeNumbers = exportOf<int*()>(TEXT("test_module_bridge.dll"), "makeNumbers");
    const auto deleteNumbers = exportOf<void(int*)>(TEXT("test_module_bridge.dll"), "deleteNumbers");
    ASSERT_TRUE(makeNumbers && deleteNumbers);

    const LeakCheck leaks;
    int* theirs = makeNumbers();
    // This array comes from the test's own operator new, so only the bridge's block is counted
    // below.
    const auto ours = std::make_unique<int[]>(10);
    EXPECT_EQ(leaks.liveBlocks(), 1);
    deleteNumbers(theirs);

    const FailAllocation failure;
    EXPECT_EQ(makeNumbers(), nullptr);
}

TEST(Heap, GivesBlocksBackToItThroughALibraryThatDoesNotLinkIt)
{
    const auto lengthen = exportOf<void(CDRUtils::CdrString&)>(TEXT("test_module_standalone.dll"), "lengthen");
    const auto destroy = exportOf<void(CDRUtils::CdrString*)>(TEXT("test_module_standalone.dll"), "destroy");
    ASSERT_TRUE(lengthen && destroy);

    const LeakCheck leaks;
    // Raw storage keeps the string from being destroyed at the end of this scope; the library's
    // destroy has to do it, exactly once.
    alignas(CDRUtils::CdrString) std::byte storage[sizeof(CDRUtils::CdrString)];
    auto* text = new (storage) CDRUtils::CdrString("short");
    lengthen(*text);
    EXPECT_STREQ(text->ptr(), "short, and far more than there was room for");
    EXPECT_EQ(leaks.liveBlocks(), 1);
    destroy(text); // A block freed anywhere but on this heap would stay alive here.
}

TEST(Modules, AnExceptionFromTheBridgeCanBeCaughtOutsideIt)
{
    try {
        exportOf<void()>(TEXT("test_module_bridge.dll"), "throwMessage")();
        FAIL();
    } catch (const KUtils::ExceptionMsg& error) {
        EXPECT_STREQ(error.what(), "error 7");
    }
}

} // namespace
