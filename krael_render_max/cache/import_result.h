#pragma once

#include <cstdint>

/// How reading one cache file ended. The reader libraries answer with the same numbers, and may add their own.
enum class ImportResult : int32_t {
    Ok = 0,
    NoFrame = 1,        ///< There was no frame to read into.
    LibraryMissing = 2, ///< The format's reader library is not loaded.
    CannotOpen = 3,     ///< No such file, locked by a writer, of an unknown format, or its reading was aborted.
    BrokenFile = 4,     ///< Damaged, or too large for the memory left.
    OvrOutOfMemory = 5,
    F3dUnreadable = 6,
    F3dOutOfMemory = 7,
    VdbOutOfMemory = 9,
    NoMappings = 10, ///< A Field3D file cannot be read without a channel mapping.
    NoTrailer = 13,  ///< An .ovr file that was cut short, or is of a format too old.
};
