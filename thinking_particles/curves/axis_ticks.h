#pragma once

#include "thinking_particles/curves/axis_view.h"

#include <array>
#include <optional>

namespace CDRUtils {

/// A grid line. The rounder its value, the farther it is from the next line of its kind, and the more it stands out.
struct AxisTick {
    double value;
    float spacing; ///< Pixels between lines of this kind.

    /// By how much the line darkens each colour channel.
    int darkness() const;
    /// Zero-terminated; ends in blanks that keep neighbouring labels apart.
    std::array<char, 64> label() const;
};

/// The grid line that falls on `pixel` of an axis that is `length` pixels long, if any.
std::optional<AxisTick> tickAt(const AxisView& view, int pixel, int length);

} // namespace CDRUtils
