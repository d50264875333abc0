// Formatting into fixed buffers, and debugger output.
#pragma once

#include "kutils/printf_format.h"

#include <cstdarg>
#include <cstdint>

namespace KUtils {

/// Formats into `size` bytes and always terminates them. Returns the length, or -1 when the text was cut or could not
/// be formatted. A `size` below 1 writes nothing and returns 0.
KUTILS_PRINTF(3, 4) int snprintfBounded(char* buffer, int size, const char* format, ...);
KUTILS_PRINTF(3, 0) int vsnprintfBounded(char* buffer, int size, const char* format, std::va_list arguments);

/// Writes `value` in a `base` from 2 to 16 and returns `buffer`. Only base 10 shows a sign. A number that does not
/// fit keeps its lowest digits.
char* intToString(std::int64_t value, char* buffer, int base, int size);

/// The local date of `time` (seconds since 1970) as in 2016/Mar/7. Returns as snprintfBounded, or 0 for a bad time.
int formatDate(char* buffer, int size, std::int64_t time);
/// The local time of day as in 09:05:00.
int formatTime(char* buffer, int size, std::int64_t time);

/// Sends up to 4095 characters to the debugger, and nowhere else.
KUTILS_PRINTF(1, 2) void debugPrint(const char* format, ...);

} // namespace KUtils
