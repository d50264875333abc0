/*
 * Formats text, numbers and local times into buffers of the caller's size, and sends messages to
 * the debugger. The date, time and debug functions all go through vsnprintfBounded, which handles
 * cut and failed output in one place.
 */
#include "kutils/text.h"

#include "kutils/utf8.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

namespace KUtils {
namespace {

/// False, with `buffer` emptied, for a time that has no date.
bool toLocalTime(std::tm& local, std::int64_t time, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
    const std::time_t seconds = time;
    return _localtime64_s(&local, &seconds) == 0;
}

} // namespace

int vsnprintfBounded(char* buffer, int size, const char* format, std::va_list arguments)
{
    if (size <= 0)
        return 0;
    const int length = std::vsnprintf(buffer, size, format, arguments);
    if (length < 0)
        buffer[0] = 0;
    // vsnprintf returns the length the full text needs: "abcd" with a size of 4 gives 4, so the
    // buffer holds "abc" and the result is -1.
    return length >= 0 && length < size ? length : -1;
}

int snprintfBounded(char* buffer, int size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintfBounded(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

char* intToString(std::int64_t value, char* buffer, int base, int size)
{
    if (size <= 0)
        return buffer;

    int length = 0;
    // Any other base leaves the text empty.
    if (base >= 2 && base <= 16) {
        // Digits come out lowest first, and the length test lets zero yield "0". Taking the
        // absolute value of each remainder, not of the number, keeps the most negative value from
        // overflowing. With a size of 3, 1234 becomes "34".
        for (std::int64_t rest = value; (rest != 0 || length == 0) && length < size - 1; rest /= base)
            buffer[length++] = "0123456789ABCDEF"[std::abs(rest % base)];
        // Added last because the reversal brings it to the front; left out when the digits have
        // filled the buffer.
        if (value < 0 && base == 10 && length < size - 1)
            buffer[length++] = '-';
    }
    std::reverse(buffer, buffer + length);
    buffer[length] = 0;
    return buffer;
}

int formatDate(char* buffer, int size, std::int64_t time)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local;
    if (!toLocalTime(local, time, buffer, size))
        return 0;
    // Years count from 1900 and months from 0, so 116 and 2 give 2016/Mar.
    return snprintfBounded(buffer, size, "%i/%s/%i", local.tm_year + 1900, kMonths[local.tm_mon], local.tm_mday);
}

int formatTime(char* buffer, int size, std::int64_t time)
{
    std::tm local;
    if (!toLocalTime(local, time, buffer, size))
        return 0;
    return snprintfBounded(buffer, size, "%02i:%02i:%02i", local.tm_hour, local.tm_min, local.tm_sec);
}

void debugPrint(const char* format, ...)
{
    char text[4096];
    std::va_list arguments;
    va_start(arguments, format);
    vsnprintfBounded(text, sizeof text, format, arguments);
    va_end(arguments);

    WCHAR wide[2 * sizeof text]; // An escaped byte takes two units. On the stack, so that it works without memory.
    utf8ToUtf16(text, wide, std::size(wide));
    OutputDebugStringW(wide);
}

} // namespace KUtils
