/*
 * Converts zero-terminated text between UTF-8 and UTF-16, one code point at a time. The two `next`
 * functions decode and advance the caller's pointer, and the public functions encode what they
 * return. A null pointer gives an empty string.
 */
#include "maxsdk/text.h"

#include <bit>
#include <cstdint>

namespace {

constexpr uint32_t kReplacement = 0xfffd;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kHighSurrogate = 0xd800;
constexpr uint32_t kLowSurrogate = 0xdc00;
constexpr uint32_t kSurrogateMask = 0xfc00;

uint32_t nextUtf8(const char*& text)
{
    const auto lead = static_cast<uint8_t>(*text++);
    const int length = std::countl_one(lead);
    if (length == 0)
        return lead;
    // A continuation byte without a lead, or a lead with more than four ones, uses up just itself.
    if (length == 1 || length > 4)
        return kReplacement;
    // Keeps the payload bits of the lead: for a length of 3 the mask is 0x0f.
    uint32_t code = lead & (0x7fu >> length);
    for (int i = 1; i < length; ++i) {
        // The offending byte is not consumed, so decoding resumes there. This also stops at the
        // terminator of a truncated sequence.
        if ((*text & 0xc0) != 0x80)
            return kReplacement;
        code = code << 6 | (*text++ & 0x3f);
    }
    return code;
}

uint32_t nextUtf16(const WCHAR*& text)
{
    const uint32_t unit = *text++;
    // Looking at the following unit is within bounds, since the last one is followed by the
    // terminator.
    if ((unit & kSurrogateMask) != kHighSurrogate || (*text & kSurrogateMask) != kLowSurrogate)
        return unit;
    return kFirstSupplementary + ((unit - kHighSurrogate) << 10) + (*text++ - kLowSurrogate);
}

} // namespace

MSTR ToMSTR(const char* utf8)
{
    MSTR text;
    while (utf8 && *utf8) {
        uint32_t code = nextUtf8(utf8);
        // U+1F600 becomes 0xd83d and 0xde00.
        if (code >= kFirstSupplementary) {
            text += static_cast<WCHAR>(kHighSurrogate + ((code - kFirstSupplementary) >> 10));
            code = kLowSurrogate + (code & 0x3ff);
        }
        text += static_cast<WCHAR>(code);
    }
    return text;
}

CStr ToCStr(const WCHAR* utf16)
{
    constexpr uint32_t kLeadBits[] = {0x00, 0xc0, 0xe0, 0xf0};
    CStr text;
    while (utf16 && *utf16) {
        const uint32_t code = nextUtf16(utf16);
        // The number of continuation bytes: U+20AC has two and becomes e2 82 ac.
        const int trailing = (code >= 0x80) + (code >= 0x800) + (code >= kFirstSupplementary);
        text += static_cast<char>(kLeadBits[trailing] | code >> (6 * trailing));
        for (int i = trailing - 1; i >= 0; --i)
            text += static_cast<char>(0x80 | (code >> (6 * i) & 0x3f));
    }
    return text;
}
