/*
 * Carries out Windows file calls with POSIX ones. Paths enter through Win32::nativePath, and found
 * names return through Win32::widen. A stream leads by way of _fileno and _get_osfhandle to the
 * handle that locking and flushing expect, which is just a descriptor. A search handle is
 * different: it owns a heap-allocated Search, which FindNextFileW empties and FindClose deletes.
 */
#include "native_text.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// A file handle is the descriptor itself.
int descriptorOf(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

/// The names still to be reported, each after its sort key.
using Search = std::set<std::pair<std::string, std::string>>;

/// For fnmatch, to which '[' would be special.
std::string toGlob(const std::string& wildcard)
{
    std::string glob;
    // Folding the pattern here and the names in FindFirstFileW makes "*.TXT" match "a.txt".
    for (const char c : Win32::foldCase(wildcard))
        glob += c == '[' ? "\\[" : std::string(1, c);
    return glob;
}

} // namespace

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode)
{
    // The 'e' closes the file on exec, so child programs do not inherit it. The 't' of Windows'
    // text mode is taken out: "rt" becomes "re".
    std::string flags = Win32::narrow(mode) + 'e';
    std::erase(flags, 't');
    std::FILE* file = std::fopen(Win32::nativePath(path).c_str(), flags.c_str());

    struct stat status;
    // fopen can open a directory for reading, whereas callers expect the refusal that Windows
    // gives.
    if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        // Set after fclose, which may change errno itself.
        errno = EACCES;
        return nullptr;
    }
    return file;
}

int _wstat64(const WCHAR* path, struct _stat64* status)
{
    struct stat native;
    if (stat(Win32::nativePath(path).c_str(), &native) != 0)
        return -1;
    *status = {native.st_size, {native.st_atime}, {native.st_mtime}, {native.st_ctime}};
    return 0;
}

int _fileno(std::FILE* file)
{
    return fileno(file);
}

std::intptr_t _get_osfhandle(int descriptor)
{
    return descriptor;
}

int _fseeki64(std::FILE* file, long long offset, int origin)
{
    return fseeko(file, offset, origin);
}

long long _ftelli64(std::FILE* file)
{
    return ftello(file);
}

BOOL CreateDirectoryW(const WCHAR* path, void*)
{
    return mkdir(Win32::nativePath(path).c_str(), 0777) == 0;
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD, DWORD, OVERLAPPED*)
{
    const int kind = flags & LOCKFILE_EXCLUSIVE_LOCK ? LOCK_EX : LOCK_SH;
    // flock covers the whole file, whatever range was asked for. Without LOCK_NB it waits until
    // the lock is free.
    return flock(descriptorOf(file), flags & LOCKFILE_FAIL_IMMEDIATELY ? kind | LOCK_NB : kind) == 0;
}

BOOL UnlockFileEx(HANDLE file, DWORD, DWORD, DWORD, OVERLAPPED*)
{
    return flock(descriptorOf(file), LOCK_UN) == 0;
}

BOOL FlushFileBuffers(HANDLE file)
{
    return fsync(descriptorOf(file)) == 0;
}

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found)
{
    const std::filesystem::path path = Win32::nativePath(pattern);
    const std::string glob = toGlob(path.filename());

    // The folder is read in full here, so later changes to it do not affect the search.
    auto search = std::make_unique<Search>();
    std::error_code error;
    std::filesystem::directory_iterator entry(path.has_parent_path() ? path.parent_path() : ".", error);
    // An error ends the listing, but names gathered before it are still reported. A folder that
    // cannot be opened gives none.
    for (; !error && entry != end(entry); entry.increment(error)) {
        std::string name = entry->path().filename();
        // The key sorts the results regardless of case. The real name beside it keeps both "A" and
        // "a", whose keys are equal.
        std::string key = Win32::foldCase(name);
        if (fnmatch(glob.c_str(), key.c_str(), 0) == 0)
            search->emplace(std::move(key), std::move(name));
    }
    // Ownership passes to the caller only when there is a first name; otherwise the search is
    // freed here and there is nothing to close.
    return FindNextFileW(search.get(), found) ? search.release() : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found)
{
    Search& names = *static_cast<Search*>(search);
    if (names.empty())
        return FALSE;
    // Taking the name out of the set is what advances the search.
    const std::u16string name = Win32::widen(names.extract(names.begin()).value().second);
    // copy returns the number of units written, which is where the terminator goes. Longer names
    // are cut to leave room for it.
    found->cFileName[name.copy(found->cFileName, MAX_PATH - 1)] = 0;
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    delete static_cast<Search*>(search);
    return TRUE;
}
