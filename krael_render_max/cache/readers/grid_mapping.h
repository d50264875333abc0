#pragma once

#include "cdrutils/array.h"
#include "cdrutils/string.h"

namespace CacheIO {

/// Says which grid of a file goes into a channel of the frame.
struct GridMapping {
    CDRUtils::CdrString name; ///< The grid's name in the file, or a channel's own name such as "Smoke_cdr".
    int channel = -1;         ///< A `GridChannels::Enum` value.
    float scale = 1.0f;       ///< Passed on to the reader libraries.
};

using GridMappings = CDRUtils::CdrArray<GridMapping>;

} // namespace CacheIO

/// Appends the entries of a mapping string such as "1,temperature;2,density;". The last ';' may be missing,
/// `text` may be null, and an entry whose number is no grid channel is dropped.
void parseGridMappings(const char* text, CacheIO::GridMappings& out);

/// Replaces `out` by the mapping string of `mappings`.
void formatGridMappings(const CacheIO::GridMappings& mappings, CDRUtils::CdrString& out);
