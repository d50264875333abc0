#pragma once

// The constants of SG streams, in which caches store arrays of floats. docs/ovr-format.md has the layout.

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "Cache files are read by copying their bytes");

namespace CDRUtils {

enum class SGMarker : uint16_t {
    SingleBlock = 0xFC01, ///< Also opens each block of a multi-block stream.
    MultiBlock = 0xFC02,
    MultiBlockAlternative = 0xFC03, ///< Read like MultiBlock.
};

enum class SGBlockMode : uint8_t {
    Stored = 0,
    Constant = 1,
    Coded = 2,
};

/// How decoding or encoding a stream ended.
enum class SGResult : int64_t {
    Ok = 0,
    JobsNotRun = 1,
    InvalidStream = 2,
    OutOfMemory = 3,
};

/// Values and ranges smaller than this count as zero.
inline constexpr float kSGNegligible = 1e-20f;

/// The widths, in bits, of the fields in the header of a bit stream.
inline constexpr int kSGRawWidthBits = 8;
inline constexpr int kSGWordBits = 32;
inline constexpr int kSGTableWidthBits = 6;

} // namespace CDRUtils
