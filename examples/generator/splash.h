#pragma once

#include "host/cachewriter/cache_writer.h"

namespace Examples {

/// The crown that a stone throws up from a puddle: the liquid's grid, and the systems "Foam", "Splashes" and "Mist".
CacheWriter::Frame makeSplash();

} // namespace Examples
