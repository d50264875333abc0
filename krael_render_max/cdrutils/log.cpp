/*
 * Formats messages into a log file that is opened anew for each of them. One lock covers the path
 * and the writing, so messages from several threads do not mix and the path cannot change halfway
 * through.
 */
#include "cdrutils/log.h"

#include "kutils/critical_section.h"
#include "kutils/file.h"
#include "kutils/immortal.h"
#include "kutils/text.h"
#include "kutils/utf8.h"

#include <cstdarg>
#include <cstring>
#include <iterator>

namespace CDRUtils {
namespace {

char logPath[512];

KUtils::CriticalSection& logLock()
{
    static KUtils::Immortal<KUtils::CriticalSection> lock(KUtils::CriticalSection::kNoSpin);
    return lock.value;
}

/// Without the heap, because many messages are about having run out of it.
KUtils::FilePtr openLog(const WCHAR* mode)
{
    // Ample, since UTF-16 never needs more units than UTF-8 needs bytes.
    WCHAR path[2 * sizeof logPath];
    KUtils::utf8ToUtf16(logPath, path, std::size(path));
    return KUtils::FilePtr(logPath[0] ? _wfopen(path, mode) : nullptr);
}

} // namespace

void logMessage(const char* format, ...)
{
    if (!format)
        return;

    const KUtils::ScopedCriticalSection held(logLock());
    std::va_list arguments;
    if (format[0] == '#') {
        char trace[1024];
        va_start(arguments, format);
        KUtils::vsnprintfBounded(trace, sizeof trace, format, arguments);
        va_end(arguments);
        OutputDebugStringA(trace);
    }
    if (const KUtils::FilePtr file = openLog(TEXT("at"))) {
        // The list is started afresh, because formatting the trace has used it up.
        va_start(arguments, format);
        std::vfprintf(file.get(), format, arguments);
        va_end(arguments);
    }
}

const char* setLogFile(const char* path, bool truncate)
{
    const KUtils::ScopedCriticalSection held(logLock());
    if (path)
        copyString(logPath, path, sizeof logPath);
    if (truncate)
        openLog(TEXT("wt"));
    // This is the shared buffer itself, not a copy: a later call with a path changes the text
    // behind it.
    return logPath;
}

// With a size of 4, "hello" becomes "hel" and the result is 4. A size of zero or less writes
// nothing, not even the terminator.
int copyString(char* destination, const char* source, int size)
{
    if (size <= 0)
        return 0;
    int length = 0;
    for (; length < size - 1 && source[length]; ++length)
        destination[length] = source[length];
    destination[length] = 0;
    return length + 1;
}

} // namespace CDRUtils
