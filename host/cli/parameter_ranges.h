#pragma once

#include <span>
#include <string_view>

namespace Cli {

/// The values in which a number means something, as docs/parameters.md states them where the parameter tables leave
/// them open. The library clamps or ignores such values for hosts that pass anything; the driver refuses them, as the
/// tables' own ranges are refused. A number that is not listed means something whatever its value.
struct DocumentedRange {
    std::string_view name;
    double low;
    double high;
    bool lowExcluded = false; ///< For a divisor, a size or a speed, whose `low` of 0 means nothing either.

    bool contains(double value) const { return (lowExcluded ? value > low : value >= low) && value <= high; }
};

std::span<const DocumentedRange> simulatorRanges();
std::span<const DocumentedRange> particleShaderRanges();
std::span<const DocumentedRange> renderSettingRanges();

/// The entry for `name`, or null.
const DocumentedRange* findRange(std::span<const DocumentedRange> ranges, std::string_view name);

} // namespace Cli
