#pragma once

#include "cdrutils/string.h"

#include <cstdint>

enum class CacheLoadCode : int32_t {
    NoFrame = 0,
    Unchanged = 1,           ///< The loader kept its frame, or did not retry a request that had failed.
    BlendFailed = 2,         ///< One of the two frames stands in; the message gives the reason.
    MissingParticleIds = 3,  ///< Blended; the message names the particle systems that have no IDs.
    MissingParticleAges = 4, ///< Reserved for the same with ages; the loader never answers it.
    MissingVelocity = 5,     ///< Interpolated, because the method asked for needs the velocity grid.
    NewFrame = 6,
    Damaged = 7,
};

/// What CacheFrameLoader::loadFrame() did.
struct CacheLoadResult {
    CacheLoadCode code = CacheLoadCode::NoFrame;
    CDRUtils::CdrString message;

    void set(CacheLoadCode newCode, const char* newMessage = "")
    {
        code = newCode;
        message.assign(newMessage);
    }
};
