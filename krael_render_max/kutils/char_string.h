#pragma once

#include <cstddef>

namespace KUtils {

/// The renderer SDK's counted string: copies share one buffer until one of them is written to. The count is not
/// atomic, so all copies must belong to one thread at a time.
class CharString {
public:
    CharString() = default;
    /// A null text, or no memory, gives the null string.
    CharString(const char* text);
    CharString(const CharString& other);
    CharString& operator=(CharString other) noexcept;
    ~CharString();

    /// The characters; null for the null string.
    const char* ptr() const;
    /// 0 for the null string.
    int length() const;
    bool empty() const { return length() == 0; }

    /// Gives the string a buffer of its own for `length` characters and a terminator, and returns it for writing. It
    /// holds as much of the old text as fits when `keep` is set, else an empty one. On failure the result is null and
    /// so is the string.
    char* reserve(int length, bool keep);

private:
    struct Buffer;

    Buffer* buffer_ = nullptr;
};

} // namespace KUtils
