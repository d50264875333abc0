#pragma once

#include "cache/grid_channels.h"
#include "max/main_plugin/host_parameters.h"

/// Where a volume takes its emission, smoke colour, opacity and surface from. Each parameter is the number of a grid
/// channel, except for the values named here.
struct VolumeSources {
    static constexpr int kOff = 0; ///< For the opacity: the plain smoke. For the surface: its texture.
    static constexpr int kTexture = 4;
    static constexpr int kEmissionFromColor = 5;
    static constexpr int kSimpleDiffuse = 5;
    static constexpr int kDiffuseFromColor = 6;

    int emission;
    int diffuse;
    int transparency;
    int surface;

    explicit VolumeSources(const HostParameters& parameters)
        : emission(parameters.getInt("earg")), diffuse(parameters.getInt("darg")),
          transparency(parameters.getInt("targ")), surface(parameters.getInt("sarg"))
    {}

    // The channel that goes through each ramp, or ChNone.

    int emissionChannel() const
    {
        return emission == kTexture || emission == kEmissionFromColor ? GridChannels::ChNone : emission;
    }

    int diffuseChannel() const
    {
        return diffuse == kTexture || diffuse == kSimpleDiffuse || diffuse == kDiffuseFromColor ? GridChannels::ChNone
                                                                                                : diffuse;
    }

    int transparencyChannel() const
    {
        return transparency == kTexture ? GridChannels::ChNone
               : transparency == kOff   ? GridChannels::ChSmoke
                                        : transparency;
    }
};
