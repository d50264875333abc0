/*
 * Builds strings on a Tab whose last item is the terminator. Characters are inserted in front of
 * it, so the text stays terminated while it grows. A string that was never appended to has no
 * block, and data() then points to the static terminator.
 */
#pragma once

#include "maxsdk/tab.h"

#include <windows.h>

/// Zero-terminated text on the application's heap.
template <class Char>
class MaxString {
public:
    MaxString() = default;
    MaxString(const Char* text) { *this += text; }

    /// Never null.
    const Char* data() const { return characters_.Count() > 0 ? characters_.begin() : &kTerminator; }
    int Length() const { return std::max(characters_.Count() - 1, 0); }
    Char operator[](int index) const { return characters_[index]; }

    MaxString& operator+=(Char character)
    {
        // The first character needs the terminator stored before it. When memory runs out, the
        // character is dropped and the text stays valid.
        if (characters_.Count() > 0 || characters_.Append(kTerminator))
            characters_.Insert(Length(), 1, &character);
        return *this;
    }

    MaxString& operator+=(const Char* text)
    {
        while (text && *text)
            *this += *text++;
        return *this;
    }

    bool operator==(const MaxString& other) const
    {
        return std::equal(data(), data() + Length(), other.data(), other.data() + other.Length());
    }

private:
    static constexpr Char kTerminator = 0;

    Tab<Char> characters_;
};

using CStr = MaxString<char>;  ///< UTF-8.
using MSTR = MaxString<WCHAR>; ///< UTF-16.

MSTR ToMSTR(const char* utf8);
CStr ToCStr(const WCHAR* utf16);
