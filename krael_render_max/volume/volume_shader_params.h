#pragma once

#include "kutils/color.h"
#include "kutils/vector.h"
#include "volume/channel_sample.h"

#include <cstdint>

/// What makes fire opaque.
enum class FireOpacityMode : int32_t {
    SmokeOpacity = 0, ///< Fire shows only where there is smoke, and as strongly.
    FullyVisible = 1, ///< Fire adds light and hides nothing.
    OwnOpacity = 2,   ///< Fire has an opacity ramp or texture of its own.
};

/// How light that scatters more than once is accounted for.
enum class Scattering : int32_t {
    RayTraced = 0,
    Disabled = 1,
    Approximate = 2,            ///< By a formula, for the shadows that a volume casts on itself.
    ApproximateWithShadows = 3, ///< By the same formula, for every shadow that it casts.
};

/// How the displacement texture moves a sample point.
enum class DisplacementMode : int32_t {
    AlongGradient = 0,     ///< Its brightness is a distance along the surface channel's gradient.
    AlongSmoothNormal = 1, ///< The same along a smoothed normal, looked up at the nearest point of the surface.
    SurfaceVector = 2,     ///< Its colour is an offset, looked up at the place that it moves here.
    Vector = 3,            ///< Its colour is an offset, looked up at the point itself.
};

/// The render settings of one volume. Fields that mirror a simulator parameter carry that parameter's name. The main
/// plug-in reads them in its own copy of the volume shader's layout, so they keep their order. Lengths are in cells.
struct VolumeShaderParams {
    Sampler sampler = Sampler::Spline;
    KUtils::Color simpleColor{0.0f, 0.0f, 0.0f}; ///< The smoke's colour, without a ramp.
    float surflevel = 1500.0f;                   ///< Greater surface values are inside.
    float hhfactor = 0.00001f;                   ///< Bending per cell and per unit of the surface channel's gradient.
    float smoketransp = -0.6931472f;             ///< Logarithm of the transmittance of one cell of unit smoke.
    float stoptransp = 0.01f;                    ///< A ray ends when its transmittance falls below this.
    float skiptransp = 0.01f;                    ///< Samples with less opacity per cell than this are dropped.
    float rendstep = 0.8f;
    float rendshadstep = 2.0f;
    float difmul = 1.0f;    ///< Multiplies the albedo unless scattering is ray-traced.
    float transfext = 1.0f; ///< How far approximate scattering carries the scene's light.
    float transfown = 1.0f; ///< The same for the fire's own light.
    FireOpacityMode fire_opacity_mode = FireOpacityMode::SmokeOpacity;
    float borderFade = 0.0f; ///< Width of the fade at the grid's walls, scaled by `gridScale`.
    float displmul = 1.0f;
    float play_speed = 0.0f;
    float timeStep = 0.0f; ///< Seconds per frame.
    float velocityScale = 1.0f;
    float bias = 0.0f; ///< Offset of the texture coordinates along the shading direction.
    Scattering noscatter = Scattering::Approximate;
    float brdfscatter = 0.25f;
    float brdfscatternogi = 0.25f;
    float giLightScale = 1.0f; ///< Scales the global illumination that the volume receives.
    float giMultiplier = 1.0f; ///< Scales the volume's colour on secondary rays.
    float shadowOpacityScale = 1.0f;
    KUtils::Vector axisScale{1.0f, 1.0f, 1.0f}; ///< Optical length of a cell along each axis.
    float shutterLength = 0.0f;                 ///< In frames.
    float shutterOffset = 0.0f;                 ///< Frames from the render time to the shutter's centre.
    int32_t bounces = 0;                        ///< Deepest ray that is still lit.
    DisplacementMode displ2d = DisplacementMode::AlongGradient;
    // Render elements: non-zero when the volume contributes to them.
    int32_t volnorm = 0;
    int32_t volzdepth = 0;
    float subred = 0.0f;           ///< In [0, 0.999]: how much less effort a light-cache cell is lit with.
    bool selfShadowLights = false; ///< Add the self-illumination map to the lighting.
    float gridReduction = 1.0f;
    float self_illum_map_min_pow = 0.1f;
    int32_t al_decay = 2;
    ChannelRequests channelUseMask; ///< The slots that colouring a sample needs.
    bool diffuseFromColour = false; ///< The smoke's colour is the grid's colour channels.
    float shad_strength = 1.0f;
    float gammaMultiplier = 1.0f;
    bool mbgrid = false;
    int32_t mbsmooth = 3;
    int32_t optvolpass = 1; ///< Non-zero: build the transparent-cell map.
    bool fadebylevel = false;
    float displfade = 0.0f;
    bool fadebyvel = false;
    float displvelfade = 0.0f;
    bool usefadeobj = false;
    float displgeomfade = 0.0f;
    bool motionBlur = false;
    float emult = 1.0f;  ///< Multiplies the emission texture.
    float etmult = 1.0f; ///< Power of the fire-opacity texture.
};
