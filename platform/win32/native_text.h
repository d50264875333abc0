// Between the UTF-16 of the Windows calls and the bytes of Linux. A file name need not be valid UTF-8: a stray byte
// appears as the code point U+100000 plus its value, which is also how the libraries spell it.
#pragma once

#include <string>
#include <string_view>

namespace Win32 {

std::string narrow(std::u16string_view text);
std::u16string widen(std::string_view text);

/// Also turns backslashes into slashes, and a drive letter into the user's state folder.
std::string nativePath(std::u16string_view path);

/// With ASCII letters in lower case.
std::string foldCase(std::string text);

} // namespace Win32
