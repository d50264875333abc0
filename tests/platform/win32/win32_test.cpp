// These run against our layer on Linux and against the real calls under Wine, and must pass on both.
#include "tests/support/paths.h"

#include <windows.h>

#include <io.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Copies the UTF-16 units one by one, so the result is a WCHAR string whether WCHAR is wchar_t or
// another type of the same width.
std::basic_string<WCHAR> wide(const std::filesystem::path& path)
{
    const std::u16string units = path.u16string();
    return {units.begin(), units.end()};
}

// Asks from a second thread, because the section is recursive and the owner's own
// TryEnterCriticalSection would succeed. The join comes before the read of entered. A thread that
// gets in has to leave again itself, since the section belongs to the thread that entered it.
bool anotherThreadCanEnter(CRITICAL_SECTION& section)
{
    bool entered = false;
    std::thread([&] {
        entered = TryEnterCriticalSection(&section);
        if (entered)
            LeaveCriticalSection(&section);
    }).join();
    return entered;
}

TEST(Win32, CriticalSectionIsRecursiveAndExclusiveAlsoAfterABitwiseMove)
{
    // Lives on the heap so that its memory is gone once the copy exists. It is entered and left
    // once before that, so the copy is of a section already in use. The original is not deleted as
    // a section: the copy takes over its state and is deleted once, at the end.
    auto original = std::make_unique<CRITICAL_SECTION>();
    InitializeCriticalSectionAndSpinCount(original.get(), 0);
    EnterCriticalSection(original.get());
    LeaveCriticalSection(original.get());
    CRITICAL_SECTION section = *original;
    original.reset();

    // Entered twice and left once, the section is still owned, so another thread is refused until
    // the second leave.
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
    EXPECT_FALSE(anotherThreadCanEnter(section));
    LeaveCriticalSection(&section);
    EXPECT_TRUE(anotherThreadCanEnter(section));

    // A plain int that only the section protects. If two threads were ever inside together,
    // increments could be lost and the sum would fall short of 4 * 20'000 = 80'000.
    int count = 0;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int step = 0; step < 20'000; ++step) {
                EnterCriticalSection(&section);
                ++count;
                LeaveCriticalSection(&section);
            }
        });
    // Destroying the jthreads joins them, which has to happen before count is read and the section
    // deleted.
    threads.clear();
    EXPECT_EQ(count, 80'000);
    DeleteCriticalSection(&section);
}

TEST(Win32, OnlyAnAutoResetEventIsUsedUpByAWait)
{
    for (const BOOL manualReset : {FALSE, TRUE}) {
        const HANDLE event = CreateEventW(nullptr, manualReset, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 2), WAIT_TIMEOUT);
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        // A timeout of 0 only polls. The wait before it used up the auto-reset event, while the
        // manual-reset one stays set until ResetEvent.
        EXPECT_EQ(WaitForSingleObject(event, 0), manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        ResetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

TEST(Win32, AWaitForAnyOfTwoEventsTakesTheOneThatIsSetAndWakesWhenOneIs)
{
    const HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                              CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 2), WAIT_TIMEOUT);
    SetEvent(events[1]);
    // The result is WAIT_OBJECT_0 plus the index of the event that ended the wait. That wait also
    // resets the event, as the next line checks.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);

    std::thread setter([&] {
        // The pause makes it likely that the main thread is already blocked. If it is not, the
        // test still holds, because the event stays set until a wait takes it.
        Sleep(20);
        SetEvent(events[0]);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

TEST(Win32, ARealHandleOfTheCurrentThreadIsSignalledWhenItEnds)
{
    HANDLE duplicate = nullptr;
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Only the thread
    // itself can therefore turn it into a real handle to itself, which it writes through target
    // into duplicate.
    const auto body = [](void* target) -> DWORD {
        return DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                               static_cast<HANDLE*>(target), 0, FALSE, DUPLICATE_SAME_ACCESS);
    };
    const HANDLE thread = CreateThread(nullptr, 0, body, &duplicate, 0, nullptr);
    // The thread must have ended before duplicate is read, or the read would race with the write.
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_NE(duplicate, nullptr);
    // The first handle is closed by now, so the duplicate alone has to keep the thread object and
    // its signalled state.
    EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_OBJECT_0);
    CloseHandle(duplicate);
}

TEST(Win32, FileLocksConflictBetweenOpensOfOneProcess)
{
    const TestSupport::TempDir folder;
    TestSupport::writeFile(folder.file("frame"), "data");
    std::FILE* first = _wfopen(wide(folder.path() / "frame").c_str(), TEXT("rb"));
    std::FILE* second = _wfopen(wide(folder.path() / "frame").c_str(), TEXT("rb"));

    // The handle still belongs to the FILE, so fclose closes it and CloseHandle must not be called
    // on it.
    const auto handle = [](std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); };
    // A kind of 0 asks for a shared lock. Without LOCKFILE_FAIL_IMMEDIATELY a conflict would block
    // this thread, which is also the one that has to unlock. The range starts at offset 0 and
    // reaches far past the four bytes of the file.
    const auto lock = [&](std::FILE* file, DWORD kind) {
        OVERLAPPED start = {};
        return LockFileEx(handle(file), kind | LOCKFILE_FAIL_IMMEDIATELY, 0, ~0u, ~0u, &start);
    };
    const auto unlock = [&](std::FILE* file) {
        OVERLAPPED start = {};
        return UnlockFileEx(handle(file), 0, ~0u, ~0u, &start);
    };

    // Locks kept per process, as POSIX fcntl locks are, would let the second open through here.
    // Two shared locks go together, but an exclusive one fails against a shared one in either
    // order.
    EXPECT_TRUE(lock(first, 0));
    EXPECT_FALSE(lock(second, LOCKFILE_EXCLUSIVE_LOCK));
    EXPECT_TRUE(lock(second, 0));
    EXPECT_TRUE(unlock(second));
    EXPECT_TRUE(unlock(first));
    EXPECT_TRUE(lock(second, LOCKFILE_EXCLUSIVE_LOCK));
    EXPECT_FALSE(lock(first, 0));
    std::fclose(first);
    std::fclose(second);
}

TEST(Win32, FileSearchIgnoresCaseAndTakesBracketsLiterally)
{
    const TestSupport::TempDir folder;
    // Read as a character class, [1] would match b1_3.ovr and miss the bracketed names. The .vdb
    // file checks the extension.
    for (const char* name : {"b[1]_2.OVR", "B[1]_1.ovr", "b1_3.ovr", "b[1]_4.vdb"})
        TestSupport::writeFile(folder.file(name), "");

    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((wide(folder.path()) + TEXT("\\b[1]_*.ovr")).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::basic_string<WCHAR>> names;
    // FindFirstFileW has already filled in the first match, so the name is taken before
    // FindNextFileW is called.
    do
        names.emplace_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);

    // The names come back in order though _2 was created first, and keep the case they have on
    // disk.
    EXPECT_THAT(names, testing::ElementsAre(wide("B[1]_1.ovr"), wide("b[1]_2.OVR")));
    EXPECT_EQ(FindFirstFileW(wide(folder.path() / "missing" / "*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(_wfopen(wide(folder.path()).c_str(), TEXT("rb")), nullptr) << "a folder is not a file";
}

TEST(Win32, LibrariesAreFoundByTheirWindowsNames)
{
    EXPECT_EQ(GetModuleHandleW(TEXT("krael2016.dll")), nullptr);
    const HMODULE core = LoadLibraryExW(TEXT("krael2016.dll"), nullptr, 0);
    ASSERT_NE(core, nullptr);
    // GetModuleHandleW adds no reference, so the single FreeLibrary below matches the single load.
    EXPECT_EQ(GetModuleHandleW(TEXT("KRAEL2016.DLL")), core);
    EXPECT_NE(GetProcAddress(core, "vmalloc"), nullptr);
    EXPECT_EQ(GetProcAddress(core, "missing"), nullptr);
    EXPECT_EQ(LoadLibraryExW(TEXT("missing.dll"), nullptr, 0), nullptr);
    EXPECT_TRUE(FreeLibrary(core));
}

} // namespace
