#include "host/cli/parameter_ranges.h"

#include <algorithm>
#include <limits>

namespace Cli {
namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// As docs/parameters.md states them.

constexpr DocumentedRange kSimulator[] = {
    {"rendstep", 1, kUnlimited}, {"rendshadstep", 1, kUnlimited}, {"subred", 0, 0.999},
    {"bounces", 0, kUnlimited},  {"gridreduct", 1, kUnlimited},   {"subdivs", 0, 64},
};

constexpr DocumentedRange kParticleShader[] = {
    {"bounces", 0, 100},
};

constexpr DocumentedRange kRenderSettings[] = {
    {"prob_samples", 0, 65536},
    {"prob_samples_gi", 0, 65536},
};

} // namespace

std::span<const DocumentedRange> simulatorRanges()
{
    return kSimulator;
}

std::span<const DocumentedRange> particleShaderRanges()
{
    return kParticleShader;
}

std::span<const DocumentedRange> renderSettingRanges()
{
    return kRenderSettings;
}

const DocumentedRange* findRange(std::span<const DocumentedRange> ranges, std::string_view name)
{
    const auto found = std::ranges::find(ranges, name, &DocumentedRange::name);
    return found == ranges.end() ? nullptr : &*found;
}

} // namespace Cli
