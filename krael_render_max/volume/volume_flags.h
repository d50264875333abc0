#pragma once

#include "kutils/flags.h"

#include <cstdint>

/// What a volume renders and where its colours and opacities come from.
enum class VolumeFlag : uint32_t {
    Emission = 0x1,           ///< The volume has fire.
    Diffuse = 0x2,            ///< The volume has smoke that scatters light.
    RayBending = 0x4,         ///< Renderer geometry that bends rays (heat haze).
    Isosurface = 0x8,         ///< Renderer geometry with a hard surface.
    Atmospheric = 0x10,       ///< Shaded as an atmosphere, not as renderer geometry.
    DisplacementReady = 0x20, ///< The displacement pre-pass has finished.
    EmissionFromTexture = 0x40,
    FireOpacityFromTexture = 0x80,
    DiffuseFromTexture = 0x100,
    TransparencyFromTexture = 0x200,
    SurfaceFromTexture = 0x400,
    LightCache = 0x800,
    Jitter = 0x1000,
    GridSet = 0x2000,           ///< `setGridSize` has been called.
    EmissionModulated = 0x4000, ///< Multiplied by its texture, like the next three.
    FireOpacityModulated = 0x8000,
    DiffuseModulated = 0x10000,
    TransparencyModulated = 0x20000,
    ProbabilisticBounces = 0x40000, ///< Indirect rays stop at one random sample instead of compositing many.
    IdentityTransforms = 0x80000,   ///< Grid space is world space (particle shaders).
    InvertGizmo = 0x100000,         ///< Keep what lies outside the gizmo.
    MediumAttenuation = 0x200000,   ///< The medium that the ray travels in dims the samples.
    NoLiquidShadows = 0x400000,     ///< Particles are not shadowed by their own liquid.
    NoTransparentCells = 0x800000,  ///< Forbids the transparent-cell map. For the main plug-in to set.
    ProbabilisticPrimary = 0x1000000,
    MotionFromOrigins = 0x2000000, ///< Motion blur follows the origin slots. For the main plug-in to set.
    AdditionalLights = 0x4000000,  ///< Fire lights stand in for the emission on indirect rays.
    InstanceCopy = 0x8000000,      ///< Built for one render instance.
};
using VolumeFlags = KUtils::Flags<VolumeFlag>;

/// The flags under which a texture has a say in a sample's colour or opacity.
inline constexpr VolumeFlags kShadingTextures{VolumeFlag::EmissionFromTexture, VolumeFlag::FireOpacityFromTexture,
                                              VolumeFlag::DiffuseFromTexture,  VolumeFlag::TransparencyFromTexture,
                                              VolumeFlag::EmissionModulated,   VolumeFlag::FireOpacityModulated,
                                              VolumeFlag::DiffuseModulated,    VolumeFlag::TransparencyModulated};

/// The renderer properties of a volume's node.
enum class RenderFlag : uint32_t {
    GeneratesGI = 0x1,
    ReceivesGI = 0x2,
    CastsNoShadows = 0x4,
    GeneratesCaustics = 0x8,
    ReceivesCaustics = 0x10,
    HiddenFromCamera = 0x20,
    HiddenFromReflections = 0x40,
    HiddenFromRefractions = 0x80,
    HiddenFromGI = 0x100,
};
using RenderFlags = KUtils::Flags<RenderFlag>;

/// The texture maps of a volume, as `SampleTexture` and `hasTexture` number them.
enum class TextureSlot : int32_t {
    Emission = 0,
    Diffuse = 1,
    Transparency = 2,
    Surface = 3,
    CoarseDisplacement = 4, ///< Baked into the channels before rendering, like the next.
    MediumDisplacement = 5,
    FineDisplacement = 6, ///< Evaluated for every sample.
    FireOpacity = 11,
};

/// What `getHostObject` is asked for.
enum class HostObject : int32_t {
    Node = 0,
    RenderData = 1,
};
