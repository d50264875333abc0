#pragma once

#include "cdrutils/array.h"
#include "kutils/flags.h"

#include <cstdint>
#include <cstdio>

namespace CDRUtils {

enum class SplineFlag : std::uint32_t {
    Closed = 0x1,          ///< The last key leads back to the first.
    Monotone = 0x2,        ///< Tangents that never overshoot the keys.
    ClampParameter = 0x4,  ///< Constant beyond the end keys, rather than running straight on.
    SaturateInverse = 0x8, ///< `inverse` stops just outside the end keys.
};

/// A cubic Hermite spline over the key index: parameter 0 is the first key, 1 the second.
/// Set the values, call `computeCoefficients`, then evaluate.
class CdrSpline {
public:
    /// The cubic ((a t + b) t + c) t + v from this key to the next. Also the key record of curve files.
    struct Key {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        float v = 0.0f;
    };

    KUtils::Flags<SplineFlag> flags;

    int count() const { return keys_.count(); }
    float& value(int index) { return keys_[index].v; }
    float value(int index) const { return keys_[index].v; }

    /// Replaces the keys by `count` new ones. When memory runs out it answers false and holds none.
    bool setSize(int count);

    float tangent(int index) const;
    void computeCoefficients();
    float evaluate(float x) const;
    /// The parameter at which a spline whose values run one way takes the value `y`.
    float inverse(float y) const;

    /// The size of the record that `write` produces.
    std::int32_t recordBytes() const;
    /// Both answer 0 on success. A short or non-finite record is an error and leaves the spline as it was.
    int write(std::FILE* file) const;
    int read(std::FILE* file);

private:
    CdrArray<Key> keys_;
};

} // namespace CDRUtils
