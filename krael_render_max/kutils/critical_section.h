#pragma once

#include <windows.h>

namespace KUtils {

/// A recursive lock. May be moved bitwise (by a growing array) while nobody holds it.
class CriticalSection {
public:
    static constexpr DWORD kSpinCount = 2000;
    static constexpr DWORD kNoSpin = 0; ///< For locks that are held across slow work.

    CriticalSection() : CriticalSection(kSpinCount) {}
    explicit CriticalSection(DWORD spinCount) { InitializeCriticalSectionAndSpinCount(&section_, spinCount); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection() { DeleteCriticalSection(&section_); }

    void enter() { EnterCriticalSection(&section_); }
    void leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

/// Holds a critical section until the end of the scope.
class ScopedCriticalSection {
public:
    [[nodiscard]] explicit ScopedCriticalSection(CriticalSection& section) : section_(section) { section_.enter(); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;
    ~ScopedCriticalSection() { section_.leave(); }

private:
    CriticalSection& section_;
};

} // namespace KUtils
