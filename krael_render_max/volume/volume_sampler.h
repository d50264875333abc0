#pragma once

#include "cdrutils/vec.h"
#include "kutils/transform.h"
#include "volume/channel_sample.h"

/// A volume as a field of colours and opacities: what can be asked of it without a ray or a renderer.
///
/// Points are in grid space, step lengths in cells, and times run from 0 at shutter open to 1 at shutter close.
class ICindraFXVolRendSampler {
public:
    /// Reads the requested slots at a point, after displacement and motion blur have moved it.
    /// `displacementOut`, which may be null, is written only when the point was displaced.
    virtual void sampleChannels(const KUtils::Vector& gridPoint, ChannelSample& out, ChannelRequests request,
                                Displacement* displacementOut, float time,
                                Sampler sampler = Sampler::Default) const = 0;

    /// The fire's light on the smoke. Black outside the self-illumination map, or without one.
    virtual KUtils::Color getSelfIllumination(const KUtils::Vector& gridPoint) const = 0;

    /// The fire's colour, never negative. Fire with its own opacity is already weighted by that.
    virtual KUtils::Color getEmission(const ChannelSample& sample, float stepLength) const = 0;

    /// The smoke's albedo.
    virtual KUtils::Color getDiffuseColor(const ChannelSample& sample) const = 0;

    virtual KUtils::Color getSmokeOpacity(const ChannelSample& sample, float stepLength) const = 0;

    /// Replaces `opacity` when the fire has a visible opacity of its own here, and says whether it did.
    virtual bool getFireOpacity(const ChannelSample& sample, float stepLength, KUtils::Color& opacity) const = 0;

    /// Writes nx, ny and nz. The size comes back through the caller's array, not as a returned object: the hosts pass a
    /// class result through a hidden pointer, which callers of this slot do not provide.
    virtual void getGridSize(int32_t size[3]) const = 0;

    /// Grid to world.
    virtual void getTransforms(KUtils::Transform& atOpen, KUtils::Transform& atClose) const = 0;

protected:
    ~ICindraFXVolRendSampler() = default;
};
