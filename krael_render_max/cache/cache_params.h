#pragma once

#include <cstddef>
#include <cstdint>

/// The parameter block that the simulator saves with each frame, byte for byte as in the file.
/// Only the simulator knows what the unnamed ranges mean.
struct CacheParams {
    std::byte leadingBytes[8]{};
    double time = 0.0;
    double secondaryTime = 0.0; ///< Blended along with `time`.
    std::byte middleBytes[324]{};
    int32_t stepNumber = 0;    ///< Falls from one frame to the next when the frames run backwards.
    double tertiaryTime = 0.0; ///< Blended along with `time`.
    std::byte trailingBytes[24]{};
    std::byte transformData[8]{}; ///< Saved with the frame's extra transforms.
};

static_assert(offsetof(CacheParams, time) == 8 && offsetof(CacheParams, secondaryTime) == 16);
static_assert(offsetof(CacheParams, stepNumber) == 348 && offsetof(CacheParams, tertiaryTime) == 352);
static_assert(offsetof(CacheParams, transformData) == 384 && sizeof(CacheParams) == 392);
