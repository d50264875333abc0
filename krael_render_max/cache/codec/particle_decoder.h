#pragma once

#include "cache/codec/sg_compressor.h"

// These decode the stored bytes of one particle channel into `out`: for each particle `components` words in a row.

/// An SG stream of all first components, then all second ones, and so on.
CDRUtils::SGResult decodePlanarChannel(CDRUtils::SGCompressor<1>& compressor, CDRUtils::ByteSpan stream, int components,
                                       std::span<float> out);

/// A zlib stream of 32 bit planes for each component.
CDRUtils::SGResult decodeBitPlaneChannel(CDRUtils::ByteSpan stream, int components, std::span<uint32_t> out);
