#pragma once

#include "cache/grid_channel_proxy.h"
#include "cdrutils/array.h"
#include "cdrutils/locked_bit_array.h"
#include "kutils/box.h"
#include "volume/cell_weights.h"
#include "volume/transparent_blocks.h"
#include "volume/volume_flags.h"
#include "volume/volume_sampler.h"
#include "volume/volume_segment.h"
#include "volume/volume_shader_params.h"

#include <array>
#include <memory>

class CindraFrameData;
struct FireLightProps;

namespace CDRUtils {
class CdrKDTree;
class CdrParallel;
} // namespace CDRUtils

namespace KUtils {
class ProgressCallback;
}

/// The crossings of an isosurface that a search stops at. A ray that starts inside looks for `Leaving`.
enum class Crossing : uint32_t {
    Leaving = 0x1,
    Entering = 0x2,
    Any = 0x3,
};

/// What became of the transparent-cell map.
enum class OptimizeResult : int32_t {
    NotBuilt = 0, ///< The volume does not qualify, or memory ran out.
    Built = 1,
    NothingTransparent = 2,
    Aborted = 3,
};

/// One simulator's volume for one render, independent of any renderer.
///
/// One thread fills in the public fields and runs the pre-computation. From then on any number of threads shade it;
/// they change nothing but the light cache. Renderers and hosts plug in by deriving from it and from `Illuminator`.
/// To follow a ray through it, start at `shadeAtmosRay`.
///
/// The main plug-in and the renderer's host, built elsewhere, call its virtual operations by their place in the table
/// and read its fields: both keep the order in which they are declared here.
class VolumeShader : public ICindraFXVolRendSampler {
public:
    class Illuminator;
    class ICdrGridLightCache;
    class CdrGridLightCacheBasic;
    struct LightSample;

    using VectorArray = CDRUtils::CdrArray<KUtils::Vector, long long>;

    VolumeShader();
    VolumeShader(const VolumeShader&) = delete;
    VolumeShader& operator=(const VolumeShader&) = delete;
    virtual ~VolumeShader();

    // ---- Preparing a frame (volume_shader.cpp) ----

    /// Starts a new grid: makes a new, unsized light cache and drops what was pre-computed for the previous one.
    void setGridSize(const CDRUtils::Vec3i& size);

    /// A singular transform is stored as it is; rays then miss the volume.
    void setTransforms(const KUtils::Transform& worldToGridAtOpen, const KUtils::Transform& worldToGridAtClose,
                       const KUtils::Transform& gridTransformOfFrame);

    /// Both are gizmo to world.
    void setGizmoTransforms(const KUtils::Transform& gizmoAtOpen, const KUtils::Transform& gizmoAtClose);

    /// Binds a channel to a slot, and holds a reference to its frame, if it has one, for as long.
    /// A channel that is not valid empties the slot.
    void setChannelSource(CindraFrameData* frame, int slot, const GridChannelProxy<float>& channel);
    void releaseChannelSources();

    /// Gives back the frames and all memory, and restores every default; see also releaseVolumeShader().
    void releaseVolumeShaderInternal();

    /// The caller owns the result, which is null when memory runs out.
    virtual ICdrGridLightCache* createGridLightCache();

    // ---- Pre-computation (../precompute) ----
    //
    // A pass that builds nothing leaves its result empty. Those that answer a bool say whether the user aborted;
    // running out of memory is no abort. `threads` is the number of workers, or -1 for the default.

    /// Builds `transparentCells`, if the grid is large enough for that to pay and nothing moves or textures its
    /// samples.
    OptimizeResult optimizeVolumetrics(int threads);

    /// Builds `selfIllumMap`, each cell of which stands for `reduction` cells of the grid.
    bool calcSelfIllumination(float reduction, float emissionScale, int threads);

    /// Turns the fire into point lights, brightest first. A `maxLights` of 0 keeps them all.
    bool calcAdditionalLights(int maxLights, CDRUtils::CdrArray<FireLightProps>& lights, int threads);

    /// Builds `motionBlurGrid` from `getVelocity` over the shutter.
    bool calcMotionBlurGrid(int threads);

    /// Bakes the coarse and medium displacement textures into the channels, and builds `displacementArrays` for the
    /// fine one. `quiet` opens no progress window.
    bool calcDisplacementLevels(bool quiet);

    // ---- Supplied by the host ----

    virtual KUtils::ProgressCallback* beginProgress() { return nullptr; }
    virtual void setProgressText(const char* /*text*/) {}
    /// True when the user has aborted.
    virtual bool updateProgress(int /*current*/, int /*total*/) { return false; }
    virtual void endProgress() {}

    virtual KUtils::AColor SampleTexture(TextureSlot, const KUtils::Vector& /*uvw*/,
                                         const KUtils::Vector& /*gridPoint*/) const
    {
        return {};
    }
    virtual bool hasTexture(TextureSlot) const { return false; }

    /// True when the rays that leave this volume must pass through `other`.
    virtual bool ignoresVolume(const VolumeShader* /*other*/) const { return false; }

    /// Cells per second.
    virtual KUtils::Vector getVelocity(const KUtils::Vector& /*gridPoint*/) const { return {}; }

    // ---- Spaces (volume_shader.cpp). Times run from 0 at shutter open to 1 at shutter close. ----

    void getGridSize(int32_t size[3]) const final
    {
        size[0] = gridSize.x;
        size[1] = gridSize.y;
        size[2] = gridSize.z;
    }
    void getTransforms(KUtils::Transform& atOpen, KUtils::Transform& atClose) const final;

    KUtils::Transform getWorldToGridTransform(float time) const;
    /// Grid to world.
    KUtils::Transform getObjectTransform(float time) const;
    /// World to gizmo.
    KUtils::Transform getGizmoInverse(float time) const;
    /// Cells per world unit.
    float getGridScale(float time) const;

    /// The grid must not be empty.
    CellWeights getCellWeights(const KUtils::Vector& gridPoint) const { return {gridSize, gridPoint}; }

    // ---- Reading the grid (sampling.cpp, displacement.cpp) ----

    void sampleChannels(const KUtils::Vector& gridPoint, ChannelSample& out, ChannelRequests request,
                        Displacement* displacementOut, float time, Sampler sampler = Sampler::Default) const final;

    /// One slot's value through `sampleChannels`; `options` are its request's further bits.
    float sampleSlot(const KUtils::Vector& gridPoint, ChannelSlot::Enum slot, float time,
                     Sampler sampler = Sampler::Default, ChannelRequests options = {}) const;

    /// The texture coordinates of a grid point: the simulation's own, or else its place in the grid from 0 to 1.
    KUtils::Vector worldToGrid(const KUtils::Vector& gridPoint, Sampler sampler = Sampler::Default) const;

    /// Moves a point to where the cached frame holds what passes through it at `time`.
    void getMotionBlurOffset(KUtils::Vector& gridPoint, float time) const;

    Displacement getDisplacementOffset(const KUtils::Vector& gridPoint, float time) const;

    /// The gradient of one slot, displacement included. `displacement` saves work when the caller has it.
    KUtils::Vector getDensityGradient(const KUtils::Vector& gridPoint, const Displacement* displacement,
                                      ChannelSlot::Enum slot, float time) const;

    /// The Jacobian of a field that has one vector per cell: column i is its change per cell along axis i.
    KUtils::Matrix sampleVectorGrid(const KUtils::Vector& gridPoint, const VectorArray& field) const;

    /// Refracts a unit direction over one step of heat haze. True when it turned noticeably.
    bool bendDirection(const KUtils::Vector& gridPoint, KUtils::Vector& direction, float stepLength, float time) const;

    // ---- Colour and opacity of a sample (appearance.cpp) ----

    KUtils::Color getSelfIllumination(const KUtils::Vector& gridPoint) const final;
    KUtils::Color getEmission(const ChannelSample& sample, float stepLength) const final;
    KUtils::Color getDiffuseColor(const ChannelSample& sample) const override;
    KUtils::Color getSmokeOpacity(const ChannelSample& sample, float stepLength) const final;
    bool getFireOpacity(const ChannelSample& sample, float stepLength, KUtils::Color& opacity) const final;

    /// From 0 on the grid's walls to 1 at "borderFade" inside them and beyond.
    float getBorderFade(const KUtils::Vector& gridPoint, float time) const;

    bool hasFire(FireOpacityMode mode) const
    {
        return flags.has(VolumeFlag::Emission) && params.fire_opacity_mode == mode;
    }
    bool hasFireOpacitySource() const { return fireOpacityRamp || flags.has(VolumeFlag::FireOpacityFromTexture); }
    bool hasSelfIllumination() const { return params.selfShadowLights && selfIllumMap.valid; }

    /// Whether the fire lights already carry the fire's light to this ray, so that emission would count it twice.
    bool isEmissionReplacedByLights(const Illuminator& illuminator) const;

    /// To add to a request for the functions above: it skips the texture coordinates unless they have a use.
    ChannelRequests textureCoordsRequest() const
    {
        return flags.hasAny(kShadingTextures) ? ChannelRequests() : ChannelRequest::NoTextureCoords;
    }

    // ---- Marching (march.cpp) and shading (shade_point.cpp) ----

    /// Advances the segment to its next visible sample, and leaves there that step's opacity and, in a colour
    /// segment, its colour. False when the segment has ended. Other segments write the smoke's colour to `albedo`.
    virtual bool shade(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
                       KUtils::Color* albedo = nullptr);

    /// Colours the point at which `shade` left a probabilistic segment.
    virtual void shadeStoredPoint(VolumeSegment& segment, Illuminator& illuminator, float time, bool probabilistic);

    /// Advances to where the smoke's transmittance falls to the illuminator's jitter, and shades that point as
    /// opaque. False when it never does.
    virtual bool shadeIsosurface(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep);

    // ---- The host's objects, and the release ----

    virtual void* getHostObject(HostObject) const { return nullptr; }

    /// Gives back the frames and all memory, and restores every default.
    virtual void releaseVolumeShader() { releaseVolumeShaderInternal(); }

    /// Gives the segment's current step its emission, lighting and render elements. `probabilistic` says that the
    /// step was made opaque because it was chosen to stand for the whole ray.
    void shadePoint(VolumeSegment& segment, Illuminator& illuminator, float time, bool probabilistic, float fade,
                    const ChannelSample& sample);

    /// Adds `albedo` times the light at a point to `color`, and fills the lighting elements.
    void addLighting(bool useLightCache, const KUtils::Vector& gridPoint, Illuminator& illuminator,
                     const VolumeSegment& segment, const KUtils::Color& albedo, KUtils::Color& color);

    // ---- The surface at "surflevel" (isosurface.cpp) ----

    /// Clips the ray to the grid and marches to the first wanted crossing, which becomes `ray.tEnd`. The grid's walls
    /// close the surface. `normal` is a unit vector in grid space; it and `startsInside` may be null.
    bool intersectIsosurface(GridRay& ray, KUtils::Vector* normal, Crossing wanted, float step, Sampler sampler,
                             bool stopAtCellBorders, float time, bool* startsInside = nullptr) const;

    /// Narrows down the crossing between the ray's ends, where the surface slot has the given values.
    /// The result also becomes `ray.tEnd`.
    float findIsosurfaceCrossing(GridRay& ray, float startValue, float endValue, KUtils::Vector* normal,
                                 Sampler sampler, float time) const;

    /// Whether a world point lies in a full cell of liquid: of `frame`, or without one of the surface slot.
    bool isPointInside(CindraFrameData* frame, const KUtils::Vector& worldPoint, float time) const;

    // ---- The fields, in the order in which the main plug-in reads them ----

    VolumeFlags flags;
    RenderFlags renderFlags;

    /// `kRampSize` entries each, owned by the main plug-in; null when the quantity comes from elsewhere.
    const KUtils::Color* emissionRamp;
    const float* fireOpacityRamp; ///< Logarithm of the transmittance of one cell, like the last.
    const KUtils::Color* diffuseRamp;
    const float* opacityRamp;

    VolumeShaderParams params;

    KUtils::Box gridBox{}; ///< Runs to `gridSize`, one beyond the last cell, whose value is stretched to fill it.
    CDRUtils::Vec3i gridSize;

    // Computed for one frame. Each may be empty.
    std::unique_ptr<ICdrGridLightCache> lightCache;
    LockedBitArray transparentCells; ///< Cells that a march can skip without sampling.
    GridChannelProxy<KUtils::Color> motionBlurGrid;
    GridChannelProxy<KUtils::Color> selfIllumMap;
    CDRUtils::Vec3i selfIllumMapSize{};
    float selfIllumCellSize = 1.0f; ///< Grid cells per cell of the map.

    /// For each cell, the point of the smoothed surface that it belongs to, and the normal there.
    std::array<VectorArray, 2> displacementArrays;
    static constexpr int kDisplacementPositions = 0;
    static constexpr int kDisplacementDirections = 1;
    std::array<GridChannelProxy<float>, ChannelSlot::kMappedCount> displacedChannels;

    const CDRUtils::CdrKDTree* gizmoTree; ///< The mesh that cuts the volume; null without one. Not owned.
    std::array<KUtils::Transform, 2> gizmoInverse{KUtils::Transform::identity(), KUtils::Transform::identity()};
    std::array<KUtils::Matrix, 2> gizmoNormalMatrix{KUtils::Matrix::identity(), KUtils::Matrix::identity()};

    KUtils::Color renderChannelColour{}; ///< For the object-colour element.
    int32_t renderElementIndex;

    /// Objects of the host, which the core only carries.
    struct HostLinks {
        void* reserved[2] = {}; ///< Carried for the hosts; nothing here reads them.
        void* medium = nullptr; ///< The renderer's medium around the volume.
    } hostLinks;

    // Placement. Pairs are at shutter open and at shutter close.
    std::array<KUtils::Transform, 2> worldToGridTransforms;
    std::array<KUtils::Transform, 2> objectTransforms;
    KUtils::Transform frameTransform;
    /// Over the shutter, grid point p moves through the world by `motionRotation` * p + `motionTranslation`.
    KUtils::Vector motionTranslation;
    KUtils::Matrix motionRotation;
    std::array<float, 2> gridScale;

    std::array<GridChannelProxy<float>, ChannelSlot::kCount> channelSlots;
    std::array<CindraFrameData*, ChannelSlot::kCount> channelFrames{};
    std::array<ChannelMapping, ChannelSlot::kMappedCount> channelMapping;

    bool lightCacheFailed;

    // ---- The bridge's own, behind all that the main plug-in reads ----

    float causticsMultiplier = 1.0f; ///< Of the light that the volume sends as caustics.
    bool velocityWanted = false;     ///< The render has a velocity element.
    bool particleTreeBuilt = false;
    bool drawnByEffect = false; ///< The scene's atmospheric effect holds it in its list. Cleared by each preparation.
    /// Of `transparentCells`, which marches cross a block at a time where they can. Built with it.
    TransparentBlocks transparentBlocks;

private:
    void releasePrecomputedGrids();
    void summariseBlocks(CDRUtils::CdrParallel& pass);
    KUtils::Color shadeOpaquePoint(const KUtils::Vector& gridPoint, const ChannelSample& sample, float stepLength,
                                   Illuminator& illuminator);
};
