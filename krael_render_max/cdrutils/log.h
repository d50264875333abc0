#pragma once

#include "kutils/printf_format.h"

namespace CDRUtils {

/// Appends one message, exactly as formatted, to the log file. Messages end in "\n" and begin with "[ERROR] ",
/// "[WARNING] ", "[INFO] ", or with '#' for a trace, which goes to the debugger as well.
/// Thread-safe, and allocates nothing from the renderer's heap. It opens the file every time: never log per sample.
KUTILS_PRINTF(1, 2) void logMessage(const char* format, ...);

/// Sets the log's UTF-8 path, cut to 511 bytes, and returns the stored one. Null keeps the path; while it is empty,
/// nothing is written. `truncate` empties the file.
const char* setLogFile(const char* path, bool truncate);

/// Copies as much of `source` as fits into `size` bytes and terminates it. Returns the bytes written, terminator
/// included.
int copyString(char* destination, const char* source, int size);

} // namespace CDRUtils
