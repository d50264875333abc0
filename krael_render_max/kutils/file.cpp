#include "kutils/file.h"

#include "kutils/scope_exit.h"
#include "kutils/utf8.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace KUtils {

std::FILE* fopenUtf8(const char* path, const char* mode)
{
    Utf8String widePath(path);
    Utf8String wideMode(mode);
    return widePath.wide() && wideMode.wide() ? _wfopen(widePath.wide(), wideMode.wide()) : nullptr;
}

std::int64_t bytesLeftInFile(std::FILE* file)
{
    const std::int64_t position = _ftelli64(file);
    if (position < 0 || _fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = _ftelli64(file);
    return _fseeki64(file, position, SEEK_SET) == 0 && size >= 0 ? std::max<std::int64_t>(size - position, 0) : -1;
}

int statFileUtf8(FileStatus& status, const char* path)
{
    errno = 0;
    Utf8String widePath(path);
    struct _stat64 native;
    if (!widePath.wide() || _wstat64(widePath.wide(), &native) != 0)
        return errno != 0 ? errno : EINVAL;
    status = {native.st_size, native.st_mtime, native.st_atime, native.st_ctime};
    return 0;
}

std::int64_t getFileModTime(const char* path)
{
    FileStatus status;
    return path && *path && statFileUtf8(status, path) == 0 ? status.modificationTime : 0;
}

std::string_view folderOf(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return path.substr(0, separator == path.npos ? 0 : separator + 1);
}

bool StringList::append(std::string_view head, std::string_view tail)
{
    Block<char> text(allocElements<char>(head.size() + tail.size() + 1));
    if (!text || !items_.append(text.get()))
        return false;
    char* const end = std::ranges::copy(tail, std::ranges::copy(head, text.release()).out).out;
    *end = 0;
    return true;
}

void StringList::freeAll()
{
    std::ranges::for_each(items_, vfree);
    items_.freeMem();
}

bool listDirectory(StringList& list, const char* wildcardPath)
{
    Utf8String pattern(wildcardPath);
    WIN32_FIND_DATAW found;
    const HANDLE search = pattern.wide() ? FindFirstFileW(pattern.wide(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
        return false;
    const ScopeExit closeSearch([search] { FindClose(search); });

    list.freeAll();
    const std::string_view folder = folderOf(wildcardPath);
    do {
        char bytes[4 * MAX_PATH];
        const std::string_view name(bytes, utf16ToUtf8(found.cFileName, bytes, sizeof bytes));
        if (name != "." && !name.starts_with(".."))
            list.append(folder, name);
    } while (FindNextFileW(search, &found));
    return true;
}

} // namespace KUtils
