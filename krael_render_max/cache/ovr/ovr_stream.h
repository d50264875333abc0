#pragma once

#include "cache/reading_budget.h"
#include "cdrutils/array.h"
#include "cdrutils/string.h"
#include "kutils/abort_query.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace Ovr {

/// Ends the reading of a damaged file. Never leaves ImportOvr().
struct IOErrException {};

/// Ends the reading of a file that the user no longer wants. Never leaves ImportOvr().
struct AbortException {};

/// Logs `message`, if any, and throws IOErrException.
[[noreturn]] void fail(const char* message = nullptr);

inline void require(bool condition, const char* message = nullptr)
{
    if (!condition)
        fail(message);
}

/// An open file, none of whose numbers is trusted. Whatever the file cannot deliver ends in fail(message).
class Stream {
public:
    explicit Stream(std::FILE* file);

    int64_t size() const { return size_; }

    void seekOrThrow(int64_t position, const char* message = nullptr);
    void readOrThrow(void* buffer, size_t bytes, const char* message = nullptr);

    /// Only forwards, and not beyond the end.
    void skip(int64_t bytes, const char* message = nullptr);

    /// Fails unless the rest of the file can hold `count` items of `itemBytes` each. Call it before a number from the
    /// file sizes anything.
    void requireRoom(int64_t count, size_t itemBytes, const char* message = nullptr);

    /// Fails unless `count` items of `itemBytes` each in memory fit in what reading the file may still cost, and
    /// counts them as spent. Call it before a number from the file sizes memory, also memory used after the read.
    void spendMemory(int64_t count, size_t itemBytes, const char* message = nullptr);

    template <class T>
    void readInto(T& field, const char* message = nullptr)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        readOrThrow(&field, sizeof field, message);
    }

    template <class T>
    T read(const char* message = nullptr)
    {
        T value;
        readInto(value, message);
        return value;
    }

    /// For each item of a loop over what the file lists: throws AbortException, now and then, once the user has
    /// aborted.
    void pollAbort()
    {
        if (abortPoll_.aborted())
            throw AbortException();
    }

    /// The 32-bit length of a list whose items take at least `itemBytes` each.
    int32_t readCount(size_t itemBytes, const char* message = nullptr);

    void readString(CDRUtils::CdrString& text) { require(text.readFromFile(file_)); }

    /// Replaces `array` by the next `count` items.
    template <class T>
    void readArray(CDRUtils::CdrArray<T, long long>& array, int64_t count, const char* message = nullptr)
    {
        requireRoom(count, sizeof(T), message);
        spendMemory(count, sizeof(T), message);
        array.clear();
        require(array.setExactSize(count));
        readOrThrow(array.data(), count * sizeof(T), message);
    }

private:
    std::FILE* file_;
    int64_t size_ = 0;
    ReadingBudget memory_{0};
    KUtils::AbortPoll abortPoll_;
};

} // namespace Ovr
