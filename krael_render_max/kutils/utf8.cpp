#include "kutils/utf8.h"

#include <bit>

namespace KUtils {
namespace {

constexpr char32_t kEscapeBase = 0x100000;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;

constexpr bool isHighSurrogate(char32_t c)
{
    return c - kFirstHighSurrogate < 0x400;
}

constexpr bool isLowSurrogate(char32_t c)
{
    return c - kFirstLowSurrogate < 0x400;
}

constexpr int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < kFirstSupplementary ? 3 : 4;
}

/// ASCII never needs escaping. Unescaping it would let a file name smuggle in a terminator, a dot or a slash.
constexpr bool isEscapedByte(char32_t c)
{
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

struct Decoded {
    char32_t codePoint;
    int length;
};

/// A lone surrogate passes, since Windows allows them in file names.
Decoded decodeOrEscape(const char* text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {lead, 1};

    const Decoded escaped = {kEscapeBase + lead, 1};
    const int length = std::countl_one(lead);
    if (length < 2 || length > 4)
        return escaped;

    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return escaped;
        c = (c << 6) | (text[i] & 0x3F);
    }
    // Only the escapes of bytes 0x80 to 0xFF are taken; U+100000 to U+10007F are characters like any other.
    return utf8Length(c) == length && c <= kLastCodePoint && !isEscapedByte(c) ? Decoded{c, length} : escaped;
}

Decoded decodeUtf8(const char* text)
{
    const Decoded first = decodeOrEscape(text);
    // Two halves encoded one by one would fuse in UTF-16, and come back as other bytes.
    if (isHighSurrogate(first.codePoint) && isLowSurrogate(decodeOrEscape(text + first.length).codePoint))
        return {kEscapeBase + static_cast<unsigned char>(text[0]), 1};
    return first;
}

Decoded decodeUtf16(const WCHAR* text)
{
    const char32_t first = text[0];
    if (!isHighSurrogate(first) || !isLowSurrogate(text[1]))
        return {first, 1};
    return {kFirstSupplementary + ((first - kFirstHighSurrogate) << 10) + (text[1] - kFirstLowSurrogate), 2};
}

void encodeUtf8(char32_t c, int length, char* out)
{
    for (int i = length - 1; i > 0; --i, c >>= 6)
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
    out[0] = static_cast<char>(length == 1 ? c : (0xFF00 >> length) | c);
}

void encodeUtf16(char32_t c, int length, WCHAR* out)
{
    if (length == 1) {
        out[0] = static_cast<WCHAR>(c);
    } else {
        out[0] = static_cast<WCHAR>(kFirstHighSurrogate + ((c - kFirstSupplementary) >> 10));
        out[1] = static_cast<WCHAR>(kFirstLowSurrogate + (c & 0x3FF));
    }
}

} // namespace

int utf8ToUtf16(const char* text, WCHAR* out, int capacity)
{
    int produced = 0;
    while (*text) {
        const auto [c, consumed] = decodeUtf8(text);
        const int length = c < kFirstSupplementary ? 1 : 2;
        if (out) {
            const int needed = length == 1 ? 1 : 3; // A pair is written only if the terminator fits too.
            if (produced + needed > capacity)
                break;
            encodeUtf16(c, length, out + produced);
        }
        produced += length;
        text += consumed;
    }
    if (out && produced < capacity)
        out[produced] = 0;
    return produced;
}

int utf16ToUtf8(const WCHAR* text, char* out, int capacity)
{
    int produced = 0;
    while (*text) {
        const auto [c, consumed] = decodeUtf16(text);
        const int length = isEscapedByte(c) ? 1 : utf8Length(c);
        if (out) {
            if (produced + length > capacity)
                break;
            encodeUtf8(c, length, out + produced);
        }
        produced += length;
        text += consumed;
    }
    if (out && produced < capacity)
        out[produced] = 0;
    return produced;
}

const WCHAR* Utf8String::wide()
{
    if (text_ && !wide_) {
        const int capacity = utf8ToUtf16(text_, nullptr, 0) + 1;
        wide_.reset(allocElements<WCHAR>(capacity));
        if (wide_)
            utf8ToUtf16(text_, wide_.get(), capacity);
    }
    return wide_.get();
}

} // namespace KUtils
