#pragma once

// The parts of a file that describe its particles, each without the id or type in front of it.

#include "host/cachewriter/cache_writer.h"

namespace CacheWriter {

std::string particleDirectory(const Frame& frame);
std::string particleChunk(const Frame& frame);
std::string particleRecord(const Frame& frame);

} // namespace CacheWriter
