#pragma once

#include "kutils/shared_buffer.h"

namespace KUtils {

/// The renderer SDK's counted string: copies share one buffer until one of them is written to.
class CharString {
public:
    CharString() = default;
    /// A null text, or no memory, gives the null string.
    CharString(const char* text);

    /// The characters; null for the null string.
    const char* ptr() const { return static_cast<const char*>(buffer_.data()); }
    /// 0 for the null string.
    int length() const;
    bool empty() const { return length() == 0; }

    /// Gives the string a buffer of its own for `length` characters and a terminator, and returns it for writing. It
    /// holds as much of the old text as fits when `keep` is set, else an empty one. On failure the result is null and
    /// so is the string.
    char* reserve(int length, bool keep);

private:
    SharedBuffer buffer_;
};

} // namespace KUtils
