/*
 * Converts between the UTF-16 of Windows calls and the bytes of native names, so that any byte
 * string survives widen followed by narrow. Bytes that are not valid UTF-8 travel as code points
 * above kStrayByteBase, which toUtf8 writes as single bytes again. nativePath adds the path rules
 * to narrow, and foldCase makes keys for comparing names.
 */
#include "native_text.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>

namespace Win32 {
namespace {

// A stray byte 0xE9 becomes U+1000E9, in UTF-16 0xDBC0 0xDCE9.
constexpr char32_t kStrayByteBase = 0x100000;

bool isStrayByte(char32_t c)
{
    return c >= kStrayByteBase + 0x80 && c <= kStrayByteBase + 0xFF;
}

std::string toUtf8(char32_t c)
{
    if (c < 0x80 || isStrayByte(c))
        return {static_cast<char>(c & 0xFF)};
    const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    std::string bytes(length, '\0');
    for (int i = length - 1; i > 0; --i, c >>= 6)
        bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
    // The shift puts `length` ones at the top of the low byte, and the cast drops the rest: 0xFF00
    // >> 3 ends in 0xE0.
    bytes[0] = static_cast<char>(0xFF00 >> length | c);
    return bytes;
}

/// Reads optimistically, and accepts the result only if it would be written the same way.
char32_t firstCodePoint(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return lead;
    // May be shorter than the lead promises when the text ends early; the comparison below then
    // fails.
    const std::string_view sequence = text.substr(0, std::min(std::countl_one(lead), 4));
    char32_t c = lead & 0x7F >> sequence.size();
    for (const char byte : sequence.substr(1))
        c = c << 6 | (byte & 0x3F);
    const bool isScalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    // Writing it back exposes overlong forms: C0 80 reads as 0, which is written as one byte.
    // Genuine UTF-8 for the stray range fails as well, which keeps its bytes distinct.
    return isScalar && toUtf8(c) == sequence ? c : kStrayByteBase + lead;
}

std::string stateFolder()
{
    std::filesystem::path folder = ".";
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        folder = state;
    else if (const char* home = std::getenv("HOME"))
        folder = std::filesystem::path(home) / ".local/state";
    std::error_code ignored;
    // Creates the folder so that files can be made directly in it.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace

std::string narrow(std::u16string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // An unpaired surrogate is not combined and goes out as three bytes.
        if ((c & 0xFC00) == 0xD800 && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)
            c = 0x10000 + ((c & 0x3FF) << 10 | (text[++i] & 0x3FF));
        bytes += toUtf8(c);
    }
    return bytes;
}

std::u16string widen(std::string_view text)
{
    std::u16string units;
    while (!text.empty()) {
        const char32_t c = firstCodePoint(text);
        // The written length equals the length read: one for a stray byte, the whole sequence
        // otherwise.
        text.remove_prefix(toUtf8(c).size());
        // 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves subtracting 0x10000 first.
        if (c < 0x10000)
            units += static_cast<char16_t>(c);
        else
            units += {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
    }
    return units;
}

std::string nativePath(std::u16string_view path)
{
    std::string bytes = narrow(path);
    std::ranges::replace(bytes, '\\', '/');
    // Every drive letter leads to the same folder: "C:\maps\a.png" becomes "/maps/a.png" below the
    // state folder. Other paths only have their separators changed.
    if (bytes.find(":/") == 1 && std::isalpha(static_cast<unsigned char>(bytes[0])))
        bytes.replace(0, 2, stateFolder());
    return bytes;
}

std::string foldCase(std::string text)
{
    // Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 sequences stay
    // intact.
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return text;
}

} // namespace Win32
