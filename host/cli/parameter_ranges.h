#pragma once

#include <span>
#include <string_view>

namespace Cli {

/// A number that docs/parameters.md bounds where the parameter tables leave it open. The library clamps such values
/// for hosts that pass anything; the driver refuses them, as the tables' own ranges are refused.
struct DocumentedRange {
    std::string_view name;
    double low;
    double high;
};

std::span<const DocumentedRange> simulatorRanges();
std::span<const DocumentedRange> particleShaderRanges();
std::span<const DocumentedRange> renderSettingRanges();

/// The entry for `name`, or null.
const DocumentedRange* findRange(std::span<const DocumentedRange> ranges, std::string_view name);

} // namespace Cli
