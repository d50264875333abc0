#pragma once

#include "krael/lighting_result.h"
#include "kutils/grow_array.h"
#include "volume/illuminator.h"

#include <algorithm>

/// The lights that reached a point, one by one. Allocates nothing until it is filled.
class LightSampleList : public KUtils::GrowArray<VolumeShader::LightSample> {
public:
    using GrowArray::append;
    using GrowArray::GrowArray;

    /// New samples are zero. False, with the list unchanged, when out of memory; so is `append`.
    [[nodiscard]] bool resize(int n, bool exact = false)
    {
        const int before = count();
        if (!setCount(n, exact))
            return false;
        std::fill(begin() + std::min(before, n), end(), VolumeShader::LightSample{});
        return true;
    }

    [[nodiscard]] bool append(const LightSampleList& other)
    {
        const int before = count();
        const int added = other.count();
        if (!setCount(before + added))
            return false;
        std::copy_n(other.begin(), added, begin() + before);
        return true;
    }

    void release() { freeMem(); }
};

/// The light at a point, by light-select index.
class LightSelectResults : public KUtils::LightingResult {};
