// Files and folders, named in UTF-8.
#pragma once

#include "kutils/grow_array.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace KUtils {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

/// As fopen.
std::FILE* fopenUtf8(const char* path, const char* mode);

/// Bytes from the position of `file` to its end, or -1 on failure. Leaves the position as it was.
std::int64_t bytesLeftInFile(std::FILE* file);

/// Times are whole seconds since 1970, UTC.
struct FileStatus {
    std::int64_t size = 0;
    std::int64_t modificationTime = 0;
    std::int64_t accessTime = 0;
    std::int64_t changeTime = 0;
};

/// Returns 0, or an errno value.
int statFileUtf8(FileStatus& status, const char* path);

/// The modification time, or 0 when there is no such file.
std::int64_t getFileModTime(const char* path);

/// The start of `path` up to and including its last '/' or '\'; empty when it has none.
std::string_view folderOf(std::string_view path);

/// A list of C strings that it owns.
class StringList {
public:
    StringList() = default;
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    ~StringList() { freeAll(); }

    int count() const { return items_.count(); }
    /// Null for an index outside the list.
    const char* item(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }
    const char* const* begin() const { return items_.begin(); }
    const char* const* end() const { return items_.end(); }

    /// Adds `head` followed by `tail` as one item. False when out of memory.
    bool append(std::string_view head, std::string_view tail);
    void freeAll();

private:
    GrowArray<char*> items_;
};

/// Fills `list` with the paths that match `wildcardPath`, each beginning with its folder part, in the system's order.
/// False, with the list untouched, when nothing matches.
bool listDirectory(StringList& list, const char* wildcardPath);

} // namespace KUtils
