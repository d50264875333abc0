#pragma once

#include "cache/codec/byte_reader.h"

/// Inflates a whole zlib stream, which must fill `destination` exactly. Neither may reach 2 GB. Logs a failure.
bool inflateZip(CDRUtils::ByteSpan source, std::span<std::byte> destination);
