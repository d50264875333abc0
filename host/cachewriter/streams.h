#pragma once

// The compressed forms in which caches store arrays.

#include "host/cachewriter/cache_writer.h"

#include <span>
#include <string>
#include <string_view>

namespace CacheWriter {

/// An SG stream predicted along one axis.
std::string encodeFloats(std::span<const float> values, const Coding& coding);

/// An SG stream predicted along three axes. Its blocks are slabs of whole z slices.
std::string encodeThreeAxisGrid(std::span<const float> values, const CDRUtils::Vec3i& size, const Coding& coding);

/// The bytes of a particle channel under one of the compression methods.
std::string encodeParticleChannel(const ParticleChannel& channel, ParticleCompression method, const Coding& coding);

/// The bit stream in which particle records store IDs. `words` holds each ID's low word, then its high word.
std::string encodeIds(std::span<const uint32_t> words);

std::string deflateZip(std::string_view bytes);

} // namespace CacheWriter
