#pragma once

#include "kutils/color.h"
#include "kutils/transform.h"
#include "volume/volume_flags.h"

#include <cstdint>

/// The secondary rays that particle shaders ask their illuminator for.

class CindraFrameData;
class VolumeShader;

namespace CDRUtils {
class CdrKDTree;
}

/// The liquid that particles float in. Either may be null.
struct ParticleLiquid {
    const VolumeShader* volume = nullptr;
    CindraFrameData* frame = nullptr;
};

/// The glass container that a particle's ray may have to leave first.
struct GlassQuery {
    const VolumeShader* volume = nullptr; ///< The particle shader that asks.
    float time = 0.0f;
    bool useGlass = false;
    const CDRUtils::CdrKDTree* glassTree = nullptr;
    KUtils::Transform glassTransforms[2]{}; ///< From the segment's space to the mesh's, at shutter open and close.
    ParticleLiquid liquid;
    KUtils::Vector sceneOffset{}; ///< Added to a point before it is tested against the liquid.
};

/// What the renderer knows about the ray that hit a particle.
struct ParticleRayInfo {
    bool causticsRay = false;
    int32_t particleDepth = 0; ///< Reflections and refractions off this shader that led to it.
    float weight = 1.0f;       ///< The largest channel of its weight.
};

/// A hit on a bubble or droplet, with its Fresnel terms.
struct ParticleSurfaceHit {
    bool skip = false;     ///< Trace nothing.
    bool refracts = false; ///< The refracted ray is wanted.
    float reflectionWeight = 0.0f;
    float cosine = 0.0f; ///< Between the ray and the normal; its sign tells the side.
    KUtils::Vector point{};
    KUtils::Vector normal{};
    KUtils::Vector direction{}; ///< Of the segment.
    KUtils::Vector reflected{};
    int32_t depth = 0;
    int32_t maxDepth = 0;
    float minWeight = 0.0f; ///< Weaker rays are not traced.
    bool useReflectionMap = false;
    TextureSlot reflectionMap = TextureSlot::Emission;
    ParticleLiquid liquid;
    float reflectance = 0.0f;
    float transmittedCosine = 0.0f;
    float transmittedSineSqr = 0.0f;
    float transmissionWeight = 0.0f;
};

struct ParticleSurfaceRays {
    bool noReflection = true; ///< Cleared when the reflection was traced.
    bool refracted = false;
    KUtils::Color reflection{};
    KUtils::Color refraction{};
};
