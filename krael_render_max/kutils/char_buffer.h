#pragma once

#include "kutils/memory.h"

#include <cstddef>

namespace KUtils {

/// Builds a text in the caller's buffer, and moves to the heap only when it outgrows that.
class CharBuffer {
public:
    enum class Contents { Discard, Keep };

    CharBuffer() = default;
    /// Borrows `buffer`. With Contents::Keep, the text in it is the start of ours.
    CharBuffer(char* buffer, std::size_t capacity, Contents contents = Contents::Discard);
    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;

    /// Never null.
    const char* data() const { return text_ ? text_ : ""; }
    std::size_t length() const { return length_; }

    /// These three return false, with the text unchanged, when out of memory. A null `text` is an empty one.
    bool append(const char* text);
    bool appendInt(int value, int base = 10);
    bool reserve(std::size_t bytes);

    /// Empties the text and keeps the storage.
    void clear();
    void freeMem();

private:
    bool grow(std::size_t bytes, Block<char>& outgrown);

    char* text_ = nullptr;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    Block<char> owned_;
};

} // namespace KUtils
