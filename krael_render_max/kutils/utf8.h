// Conversion between our UTF-8 and the UTF-16 of Windows. Any bytes survive the round trip: one that is not part of
// valid UTF-8 travels as the code point U+100000 plus its value.
#pragma once

#include "kutils/memory.h"

#include <windows.h>

namespace KUtils {

/// Returns the units produced, without the terminator; with a null `out` it only counts. A full `out` ends the
/// conversion between two characters, and an exactly full one gets no terminator.
int utf8ToUtf16(const char* text, WCHAR* out, int capacity);

/// The other way, by the same rules; counts are in bytes.
int utf16ToUtf8(const WCHAR* text, char* out, int capacity);

/// Lends a UTF-8 text, which must outlive it, to a call that wants UTF-16.
class Utf8String {
public:
    explicit Utf8String(const char* text) : text_(text) {}

    /// Valid as long as this object. Null for a null text, or when out of memory.
    const WCHAR* wide();

private:
    const char* text_;
    Block<WCHAR> wide_;
};

} // namespace KUtils
