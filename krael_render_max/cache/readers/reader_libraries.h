#pragma once

#include <cstddef>

namespace CacheIO {

/// The bits of `initCacheIO`'s argument and of its result.
inline constexpr int kField3DReader = 1 << 0;
inline constexpr int kOpenVDBReader = 1 << 1;

} // namespace CacheIO

/// Loads and binds the reader libraries that `flags` asks for, and returns those of them that are available.
/// A library is loaded once and stays until this module is unloaded; one that turned out unusable stays unusable.
/// Every module that links the cache code has its own bindings, so each calls this, during set-up and from one thread.
/// See `findReaderLibrary` for `searchPaths` and `suffix`; either may be null.
int initCacheIO(int flags, const char* searchPaths, const char* suffix);

/// The OpenVDB half of `initCacheIO`.
bool loadVdbLibrary(const char* searchPaths, const char* suffix);

/// Writes the name under which to load a reader library into `path`:
///  - with both `searchPaths` (folders separated by ';') and `suffix`, the first existing FOLDER/BASE_SUFFIX.dll;
///  - with `suffix` alone BASE_SUFFIX.dll, and without it BASE.dll, left for the system to find.
/// False, with an empty `path`, when there is no such file or its name does not fit.
bool findReaderLibrary(char* path, size_t size, const char* baseName, const char* searchPaths, const char* suffix);
