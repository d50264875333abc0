// The part of the Windows API that this project calls, for the Linux build. The same tests run on this layer and
// under Wine, which keeps the two alike. Differences are noted at each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#define WINAPI
#define CALLBACK
#define TEXT(literal) u##literal
#define TRUE 1
#define FALSE 0

using BOOL = int;
using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using INT_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using KAFFINITY = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using COLORREF = DWORD;
using WCHAR = char16_t;
using HANDLE = void*;
using HINSTANCE = struct OpaqueModule*;
using HMODULE = HINSTANCE;
using HWND = struct OpaqueWindow*; ///< Always null: this build has no windows.
using FARPROC = void (*)();
using LPTHREAD_START_ROUTINE = DWORD (*)(void*);

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(-1))

inline constexpr int MAX_PATH = 260;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 2;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 1;
inline constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 2;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x1000;

/// Holds no pointer and owns no resource, so it may be moved bitwise while nobody is inside.
struct CRITICAL_SECTION {
    std::uint32_t state;
    DWORD owner;
    DWORD depth;
    DWORD spinCount;
};

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct SYSTEM_INFO {
    DWORD dwNumberOfProcessors;
};

struct MEMORYSTATUSEX {
    DWORD dwLength;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullAvailVirtual;
};

struct GROUP_AFFINITY {
    KAFFINITY Mask;
    WORD Group;
    WORD Reserved[3];
};

enum LOGICAL_PROCESSOR_RELATIONSHIP { RelationNumaNode = 1 };

struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX {
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
    DWORD Size;
    struct {
        GROUP_AFFINITY GroupMask;
    } NumaNode;
};

struct OVERLAPPED {
    DWORD Offset;
    DWORD OffsetHigh;
};

struct WIN32_FIND_DATAW {
    WCHAR cFileName[MAX_PATH];
};

/// Times are whole seconds since 1970. (`st_mtime` and its kin are macros here, hence the nesting.)
struct _stat64 {
    struct Time {
        std::int64_t tv_sec;
    };
    std::int64_t st_size;
    Time st_atim, st_mtim, st_ctim;
};

#pragma GCC visibility push(default)
extern "C" {

// Critical sections and events

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

/// Unnamed events only.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL signalled, const WCHAR* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
/// Waits for an event, or for a thread to end.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
/// Waits for any one of the objects (`waitAll` must be false) and gives WAIT_OBJECT_0 plus its index.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

// Threads

HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE body, void* argument, DWORD flags,
                    std::nullptr_t threadId);
/// Always fails: a POSIX thread cannot be killed on its own.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
DWORD GetCurrentThreadId();
HANDLE GetCurrentProcess();
/// The pseudo handle of the calling thread.
HANDLE GetCurrentThread();
/// Only makes a real handle of the calling thread from its pseudo handle.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
/// Priorities are accepted and ignored, because Linux would not let us raise a lowered one again.
BOOL SetThreadPriority(HANDLE thread, int priority);
BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disable);
/// Fails when the process may run on a processor beyond the first 64.
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);
/// Non-zero on success, though not the previous mask.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
void Sleep(DWORD milliseconds);
BOOL SwitchToThread();

// The machine

DWORD GetTickCount();
/// The counter runs at 10 MHz, as it does on current Windows.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
int _localtime64_s(std::tm* local, const std::time_t* time);
void GetSystemInfo(SYSTEM_INFO* info);
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

void OutputDebugStringA(const char* text);
void OutputDebugStringW(const WCHAR* text);
/// Not a Windows call: plays the debugger. Debugger output goes to `listener` (as UTF-8), or nowhere while it is null.
void setDebugOutputListener(void (*listener)(const char* text));

// Files. Both '/' and '\' separate folders, and a drive letter stands for the user's state folder ($XDG_STATE_HOME).

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
int _wstat64(const WCHAR* path, struct _stat64* status);
int _fileno(std::FILE* file);
std::intptr_t _get_osfhandle(int descriptor);
int _fseeki64(std::FILE* file, long long offset, int origin);
long long _ftelli64(std::FILE* file);
BOOL CreateDirectoryW(const WCHAR* path, void* security);

/// Locks cover the whole file whatever the range, and conflict between two opens within one process too. Unlike on
/// Windows they are advisory: they stop other locks, not reads and writes.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh, OVERLAPPED* start);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh, OVERLAPPED* start);
BOOL FlushFileBuffers(HANDLE file);

/// '*' and '?' work in the last component, which is matched and sorted without regard to ASCII case.
HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE search);

// Libraries. "name.dll", "name.dlr" and the like also find "name.so"; a bare name is looked for beside the program.

HMODULE LoadLibraryExW(const WCHAR* path, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryW(const WCHAR* path);
BOOL FreeLibrary(HMODULE module);
/// A library that is loaded already, or the program itself for a null name.
HMODULE GetModuleHandleW(const WCHAR* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
}
#pragma GCC visibility pop
