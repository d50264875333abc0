#include "host/cli/parameter_ranges.h"

#include <algorithm>
#include <limits>

namespace Cli {
namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

constexpr bool kExcluded = true;

// As docs/parameters.md states them.

constexpr DocumentedRange kRenderSettings[] = {
    {"gamma_mult", 0, kUnlimited, kExcluded}, // Its inverse is the exponent.
    {"prob_samples", 0, 65536},
    {"prob_samples_gi", 0, 65536},
};

constexpr DocumentedRange kSimulator[] = {
    // Mode and marching
    {"rendstep", 1, kUnlimited},
    {"rendshadstep", 1, kUnlimited},
    // Opacity and colour
    {"borderFade", 0, kUnlimited},
    {"difmul", 0, kUnlimited},
    // Fire
    {"emult", 0, kUnlimited},
    {"etmult", 0, kUnlimited},
    // Lighting
    {"subred", 0, 0.999},
    {"transfext", 0, kUnlimited},
    {"transfown", 0, kUnlimited},
    {"brdfscatter", 0, kUnlimited}, // A weight of the light; above 1 it scatters more than it receives.
    {"brdfscatternogi", 0, kUnlimited},
    {"shad_strength", 0, kUnlimited},
    {"bounces", 0, kUnlimited},
    // Fire lights
    {"lightsmult", 0, kUnlimited},
    {"lightsmultself", 0, kUnlimited},
    {"radmult", 0, kUnlimited, kExcluded},
    {"al_cutoff", 0, kUnlimited},
    {"gridreduct", 1, 51200}, // Then there is a light for each cell; at 100, for each block of 512.
    {"self_illum_map_min_pow", 0, kUnlimited},
    {"subdivs", 0, 64},
    {"gisubdivs", 0, kUnlimited},
    {"csubdivs", 0, kUnlimited},
    // Motion blur
    {"mbsmooth", 0, kUnlimited},
    // Cache and playback
    {"inplength", 0, kUnlimited},
    {"loopjnt", 0, kUnlimited},
    // Kept by the libraries, as copies of the render settings
    kRenderSettings[0],
    kRenderSettings[1],
    kRenderSettings[2],
};

constexpr DocumentedRange kParticleShader[] = {
    // Choice of particles
    {"szlimit", 0, kUnlimited},
    {"cntmul", 0, kUnlimited},
    {"cntmul_inc_nbrs", 1, kUnlimited},
    // Size
    {"szmul", 0, kUnlimited},
    {"szvar", -1, kUnlimited},
    {"szdist", 0, kUnlimited},
    // Colour and light
    {"difmul", 0, kUnlimited},
    // Spheres
    {"ri", 0, kUnlimited, kExcluded},
    {"bounces", 0, 100},
    {"minw", 0, kUnlimited},
    {"hlwidth", 0, kUnlimited},
    {"hlmult", 0, kUnlimited},
    {"pvar", -1, kUnlimited, kExcluded}, // Down to where a cell's weight, and so its walls' normals, would vanish.
    // Points
    {"ptAlpha", 0, 1},
    {"ptSize", 0, kUnlimited},
    {"ptSizeExtra", 0, kUnlimited},
    {"ptShadStren", 0, kUnlimited},
    // Fog
    {"fogres", 0, kUnlimited, kExcluded},
    {"fogmult", 0, kUnlimited},
    {"fogmult_legacy", 0, kUnlimited},
    // Motion blur
    {"mbstep", 0, kUnlimited, kExcluded},
    {"mblimit", 1, kUnlimited},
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
