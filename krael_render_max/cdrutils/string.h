#pragma once

#include "kutils/memory.h"
#include "kutils/printf_format.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace CDRUtils {

/// The product's UTF-8 string. The object is one pointer, and its storage is on the renderer's heap, so it may be
/// moved bitwise and be filled by another module.
///
/// Every string owns its block, the empty one too: a module that grows a string it was handed frees the old block.
/// Only when not even that can be had does a string make do with a shared empty one until it grows. The block is the
/// header below followed by the characters; other modules build against both.
///
/// Nothing throws: an operation that cannot get its memory leaves the string EMPTY, and returns false where it can.
/// A null C string counts as an empty one, and arguments may point into the string itself.
class CdrString {
public:
    CdrString();
    CdrString(const char* text);
    explicit CdrString(std::string_view text);
    explicit CdrString(const WCHAR* text) : CdrString() { assignWide(text); }
    CdrString(const CdrString& other) : CdrString(other.view()) {}
    /// Leaves `other` empty, with a block of its own.
    CdrString(CdrString&& other) noexcept;
    ~CdrString();

    CdrString& operator=(CdrString other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(CdrString& other) noexcept;

    /// Never null.
    const char* ptr() const { return text_; }
    std::string_view view() const { return {text_, static_cast<std::size_t>(length())}; }
    int length() const { return header().length; }
    bool empty() const { return length() == 0; }
    char operator[](int index) const { return text_[index]; }
    /// 0 for the empty string.
    unsigned char lastChar() const { return empty() ? 0 : text_[length() - 1]; }

    /// A UTF-16 copy, valid until the next call or the string's end; never null. Since it is kept inside the string,
    /// use KUtils::Utf8String on one that other threads read.
    const WCHAR* wide();

    bool equals(const char* text) const;
    friend bool operator==(const CdrString& a, const CdrString& b) { return a.view() == b.view(); }
    friend bool operator==(const CdrString& a, const char* b) { return a.equals(b); }

    /// The index of the first match at or after `start`, or -1.
    int findChar(char c, int start = 0) const;
    int find(const char* text, int start = 0) const;
    /// The part of [`position`, `position` + `length`) that exists; a negative position counts as 0.
    CdrString substr(int position, int length = INT32_MAX) const;

    bool assign(const char* text);
    bool assign(std::string_view text);
    bool assignWide(const WCHAR* text);

    bool append(const char* text);
    bool append(std::string_view text);
    bool append(const CdrString& text) { return append(text.view()); }
    bool appendChar(char c) { return append(std::string_view(&c, 1)); }
    bool appendWide(const WCHAR* text);

    /// These replace the text with a printf-style one. A format that the C library rejects changes nothing.
    KUTILS_PRINTF(2, 3) bool format(const char* format, ...);
    KUTILS_PRINTF(2, 0) bool formatV(const char* format, std::va_list arguments);
    KUTILS_PRINTF(1, 2) static CdrString formatted(const char* format, ...);

    /// Shortens the text to at most `length` characters.
    void truncate(int length);
    void dropLast() { truncate(length() - 1); }
    /// ASCII letters only.
    void toLower();
    /// Replaces every `what`, left to right and without overlaps, and returns how many there were. Does nothing when
    /// `what` is null or empty or `with` is null.
    int replaceAll(const char* what, const char* with);

    /// Makes room for `length` characters and returns it for writing, or null. Finish with setLength().
    char* reserve(int length);
    /// Ends the text after `length` characters, which must have been reserved; -1 ends it at its first zero byte.
    void setLength(int length);

    /// Reads a 32-bit length and that many bytes. False, with the string empty, when the length is negative or the
    /// file does not hold that much.
    [[nodiscard]] bool readFromFile(std::FILE* file);

    /// Lies just before the characters.
    struct Header {
        std::int32_t capacity; ///< Characters the block holds before it must grow, the terminator not counted.
        std::int32_t length;
        WCHAR* wide; ///< Made by wide(), owned by the string; null until then.
    };

private:
    struct Adopt {};
    /// Takes over the characters of a block from newText().
    CdrString(Adopt, char* text) : text_(text) {}

    /// The characters of a new block with room for `length` of them, holding the empty text; null when memory runs
    /// out or `length` is too long.
    static char* newText(std::size_t length);
    /// The shared, read-only empty text of capacity 0.
    static char* unallocatedText();
    /// An empty text of its own, or the unallocated one when memory runs out.
    static char* emptyText();

    Header& header() const { return reinterpret_cast<Header*>(text_)[-1]; }
    /// False only for the unallocated text, which is shared, read-only and never freed.
    bool ownsBlock() const { return header().capacity > 0; }
    using OldBlock = std::unique_ptr<Header, KUtils::FreeBlock>;
    bool grow(std::size_t length, OldBlock& outgrown);
    bool replaceTail(int position, std::string_view text);

    static CdrString concatenate(std::string_view head, std::string_view tail);

    char* text_;

    friend CdrString operator+(const CdrString& a, const CdrString& b) { return concatenate(a.view(), b.view()); }
    friend CdrString operator+(const CdrString& a, const char* b) { return concatenate(a.view(), b ? b : ""); }
    friend CdrString operator+(const char* a, const CdrString& b) { return concatenate(a ? a : "", b.view()); }
};

} // namespace CDRUtils
