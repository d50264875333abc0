// File names that hold a frame number. A pattern marks the place with a run of '#', with a printf conversion (%d,
// %04d, %5u), or with <frame>, <frame4> or <frame04>.
#pragma once

#include "cdrutils/string.h"

#include <cstdint>

namespace CDRUtils {

/// A frame that is written as no text at all.
inline constexpr std::int32_t kNoFrame = INT32_MIN;
/// Read from a name: it holds no frame number. Written into a pattern: put a text in place of the number.
inline constexpr std::int32_t kUnknownFrame = INT32_MAX;

/// Looks at the whole path, folders included. False for null.
bool hasFramePlaceholder(const char* path);

/// Writes `frame` into every placeholder of the file name; for kUnknownFrame, the first 15 characters of `text`.
/// Folders are left alone, "%%" stays doubled, and widths count up to 12.
CdrString expandFramePattern(const char* path, std::int32_t frame, const char* text = "");

/// Right-aligns `value` in at least `width` characters. `buffer` must hold max(width, 11) + 1.
void formatPaddedInt(std::int32_t value, char* buffer, int width, bool zeroPad);

/// The frame for which expandFramePattern(pattern) gives exactly `path`, or kUnknownFrame.
std::int32_t frameWrittenAs(const char* path, const char* pattern);

/// The one number that every '*' of `starPattern` stands for in `fileName`, or kUnknownFrame. Folders and extensions
/// are not compared. A '-' before the digits is a sign.
std::int32_t frameFromPattern(const char* fileName, const char* starPattern);

/// The last number before the extension, or kUnknownFrame. A '-' before the digits is a sign.
std::int32_t frameFromName(const char* fileName);

/// What follows the last '.', in lower case.
CdrString getFileExtension(const char* path);

} // namespace CDRUtils
