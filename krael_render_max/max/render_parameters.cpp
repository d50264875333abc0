/*
 * Turns a simulator's scene parameters and its loaded frame into the flags, numbers, ramps and
 * channel bindings that a volume shader renders with. readRenderParameters() resets the shader,
 * places its grid, reads the plain values, and leaves the sources to the end, because choosing
 * ramps and channels depends on the flags and values read before. The channel ranges are shared by
 * the simulator's shaders and must be current by then, which is the work of readChannelRanges(). A
 * missing frame, or a placement that cannot be inverted, leaves the shader with no channels bound.
 */
#include "max/render_parameters.h"

#include "cache/frame_data.h"
#include "max/conversions.h"
#include "max/main_plugin/host_simulator.h"
#include "max/volume_sources.h"
#include "volume/volume_shader.h"

#include <cmath>

namespace {

/// The values of "mod_et".
constexpr int kFireOpacityModulated = 1;
constexpr int kFireOpacityFromTexture = 2;

/// The value of "selfshadow" that lights the smoke from the self-illumination map.
constexpr int kGridSelfShadowing = 2;

// With both flags set, neither the fire's colour nor its opacity needs the emission channel; see
// findChannelsInUse().
constexpr VolumeFlags kEmissionAllFromTextures{VolumeFlag::EmissionFromTexture, VolumeFlag::FireOpacityFromTexture};

ChannelRange readChannelArgument(int channel, CindraFrameData* frame)
{
    if (channel == GridChannels::ChNone)
        return {};
    // A frame that is missing or has no range for the channel yields an extent of zero, which
    // setChannelMappings() turns into a scale of zero rather than a division by it.
    float range[2] = {};
    if (!frame || !frame->getChannelRange(channel, range))
        return {0.0f, 0.0f};
    return {range[0], range[1]};
}

/// Steps of nothing would never get a ray through, and a reduction of nothing divides by zero.
float fromPercent(float percent)
{
    // 50 becomes 0.5, while 0 or a negative value is raised to 1 and becomes 0.01. Values above
    // 100 pass.
    return KUtils::clampSafe(percent, 1.0f, KUtils::kLargeFloat) * 0.01f;
}

void readModeFlags(const HostParameters& parameters, RenderMode mode, TimeValue t, bool volumetric, VolumeFlags& flags)
{
    // Only the lowest bit counts, so 3 is on and 2 is off. The flags read at time 0 take one value
    // for the whole animation; those read at `t` can change from frame to frame.
    const auto lowBit = [&](const char* name, TimeValue time) { return (parameters.getInt(name, time) & 1) != 0; };
    flags.set(VolumeFlag::RayBending, mode == RenderMode::HeatHaze);
    // A surface that is to be treated as volumetric loses this flag, and bindChannels() then binds
    // its shading channels as well.
    flags.set(VolumeFlag::Isosurface, mode == RenderMode::Isosurface && !volumetric);
    flags.set(VolumeFlag::Atmospheric, !isGeometryMode(mode));
    flags.set(VolumeFlag::LightCache, lowBit("lightcache", 0));
    flags.set(VolumeFlag::ProbabilisticBounces, lowBit("pmbounces", 0));
    flags.set(VolumeFlag::ProbabilisticPrimary, lowBit("pmprimary", 0));
    flags.set(VolumeFlag::Jitter, lowBit("jitter", t));
    flags.set(VolumeFlag::InvertGizmo, lowBit("invgizmo", t));
    flags.set(VolumeFlag::AdditionalLights, lowBit("al_enable", 0));
}

void readMarching(const HostParameters& parameters, TimeValue t, VolumeShaderParams& params)
{
    constexpr float kRefractionPerKelvin = -2.93e-4f * (1.0f / 300.0f); // Of air at room temperature.

    // Clamped before the cast, so a stored number outside the enumeration becomes the nearest
    // sampler at its end.
    params.sampler = Sampler(std::clamp(parameters.getInt("sampler"), int(Sampler::Nearest), int(Sampler::Spline)));
    params.rendstep = fromPercent(float(parameters.getInt("rendstep")));
    params.rendshadstep = fromPercent(float(parameters.getInt("rendshadstep")));
    params.optvolpass = parameters.getInt("optvolpass");
    params.borderFade = parameters.getFloat("borderFade", t);
    params.surflevel = parameters.getFloat("surflevel", t);
    // Zero stands for no bias, so the shader needs no switch of its own: getTextureCoordinates()
    // returns early on it.
    params.bias = parameters.isOn("usebias") ? parameters.getFloat("bias") : 0.0f;
    // The constant is about -9.77e-7 per kelvin, so a factor of 2 gives about -1.95e-6. The sign
    // is negative because hotter air bends light less.
    params.hhfactor = parameters.getFloat("hhfactor", t) * kRefractionPerKelvin;
    params.volnorm = parameters.getInt("volnorm");
    params.volzdepth = parameters.getInt("volzdepth");
}

void readOpacities(const HostParameters& parameters, TimeValue t, float smokeScale, VolumeShaderParams& params)
{
    constexpr float kLeastTransparency = 1e-12f;

    // "transpmode" says that all three were entered as opacities. The shader wants only the skip threshold as one.
    const bool areOpacities = parameters.isOn("transpmode");
    // The caller decides on the inversion for each value, because the three do not all end up as
    // the same quantity.
    const auto read = [&](const char* name, bool invert) {
        const float value = parameters.getFloat(name, t);
        return invert ? 1.0f - value : value;
    };
    // With "transpmode" on, an entered 0.9 is stored here as a transparency of 0.1. The skip
    // threshold goes the other way: 0.9 is kept when the switch is on and becomes 0.1 when it is
    // off.
    params.stoptransp = read("stoptransp", areOpacities);
    params.skiptransp = read("skiptransp", !areOpacities);
    // The logarithm makes transparency add up along a ray instead of multiplying. A transparency
    // of 0.1 gives about -2.303 times the scale, 1 gives 0, and the lower clamp stops 0 from
    // giving minus infinity: the least value is about -27.6 times the scale.
    params.smoketransp =
        std::log(KUtils::clampSafe(read("smoketransp", areOpacities), kLeastTransparency, 1.0f)) * smokeScale;

    params.fire_opacity_mode = FireOpacityMode(parameters.getInt("fire_opacity_mode"));
    params.emult = parameters.getFloat("emult");
    params.etmult = parameters.getFloat("etmult");
}

/// After readOpacities().
void readLighting(const HostParameters& parameters, TimeValue t, VolumeShaderParams& params)
{
    // Zero means no limit and becomes the largest integer, so code that counts bounces needs no
    // special case.
    const int bounces = parameters.getInt("bounces");
    params.bounces = bounces == 0 ? INT32_MAX : bounces;
    params.noscatter = Scattering(parameters.getInt("noscatter"));
    params.difmul = parameters.getFloat("difmul");
    params.transfext = parameters.getFloat("transfext", t);
    params.transfown = parameters.getFloat("transfown", t);
    params.brdfscatter = parameters.getFloat("brdfscatter");
    params.brdfscatternogi = parameters.getFloat("brdfscatternogi");
    params.shad_strength = parameters.getFloat("shad_strength", t);
    // Held at 0.999 at most, so that 1 is never reached.
    params.subred = KUtils::clampSafe(parameters.getFloat("subred"), 0.0f, 0.999f);

    // Both are needed: choosing the grid has no effect while the additional lights are off.
    params.selfShadowLights = parameters.isOn("al_enable") && parameters.getInt("selfshadow") == kGridSelfShadowing;
    // The percentage becomes a divisor: 50 gives 2, and 0, raised to 1 percent, gives 100.
    params.gridReduction = 1.0f / fromPercent(parameters.getFloat("gridreduct", t));
    params.al_decay = parameters.getInt("al_decay");
    // Squared when fire has its own opacity, so 0.1 becomes 0.01 in that mode alone. The mode was
    // stored by readOpacities(), which is why that has to run first.
    const float minPower = parameters.getFloat("self_illum_map_min_pow");
    params.self_illum_map_min_pow =
        params.fire_opacity_mode == FireOpacityMode::OwnOpacity ? minPower * minPower : minPower;
}

void readMotion(const HostParameters& parameters, TimeValue t, VolumeShaderParams& params)
{
    params.play_speed = parameters.getFloat("play_speed", t);
    // A constant, whatever the scene's frame rate; "play_speed" is the part of the motion that can
    // be animated.
    params.timeStep = 1.0f / 30.0f;
    params.mbgrid = parameters.isOn("mbgrid");
    params.mbsmooth = parameters.getInt("mbsmooth");
}

void readDisplacement(const HostParameters& parameters, TimeValue t, VolumeShaderParams& params)
{
    // The fade values are stored even when their switches are off, so a value by itself does not
    // tell that its fade is in use.
    params.displmul = parameters.getFloat("displmul", t);
    params.fadebylevel = parameters.isOn("fadebylevel");
    params.displfade = parameters.getFloat("displfade");
    params.fadebyvel = parameters.isOn("fadebyvel");
    params.displvelfade = parameters.getFloat("displvelfade");
    params.usefadeobj = parameters.isOn("usefadeobj");
    params.displgeomfade = parameters.getFloat("displgeomfade");
    params.displ2d = DisplacementMode(parameters.getInt("displ2d"));
}

void readSourceFlags(const HostParameters& parameters, const VolumeSources& sources, VolumeShader& volume)
{
    using enum VolumeFlag;
    VolumeFlags& flags = volume.flags;
    // A flag is set only when its slot really has a map, and is cleared otherwise. The later steps
    // can therefore trust the flag without asking for the map again.
    const auto setWithMap = [&](VolumeFlag flag, TextureSlot slot, bool wanted) {
        flags.set(flag, wanted && volume.hasTexture(slot));
    };
    // One setting serves two flags: the map either replaces the fire's opacity or modulates it,
    // never both.
    const int fireOpacityMap = parameters.getInt("mod_et");
    setWithMap(EmissionFromTexture, TextureSlot::Emission, sources.emission == VolumeSources::kTexture);
    setWithMap(FireOpacityFromTexture, TextureSlot::FireOpacity, fireOpacityMap == kFireOpacityFromTexture);
    setWithMap(DiffuseFromTexture, TextureSlot::Diffuse, sources.diffuse == VolumeSources::kTexture);
    setWithMap(TransparencyFromTexture, TextureSlot::Transparency, sources.transparency == VolumeSources::kTexture);
    setWithMap(SurfaceFromTexture, TextureSlot::Surface, sources.surface == VolumeSources::kOff);
    setWithMap(EmissionModulated, TextureSlot::Emission, parameters.isOn("mod_e"));
    setWithMap(FireOpacityModulated, TextureSlot::FireOpacity, fireOpacityMap == kFireOpacityModulated);
    setWithMap(DiffuseModulated, TextureSlot::Diffuse, parameters.isOn("mod_d"));
    setWithMap(TransparencyModulated, TextureSlot::Transparency, parameters.isOn("mod_t"));

    // What should come from a texture that is missing is switched off.
    const auto hasSource = [&](int source, VolumeFlag fromTexture) {
        return source != VolumeSources::kOff && (source != VolumeSources::kTexture || flags.has(fromTexture));
    };
    // Fire whose own opacity should come from a map that is not there has no opacity to use, so
    // emission is switched off as a whole, even if its colour has a source. In the other opacity
    // modes the missing map does not matter here.
    const bool lacksFireOpacity = volume.params.fire_opacity_mode == FireOpacityMode::OwnOpacity &&
                                  fireOpacityMap == kFireOpacityFromTexture && !flags.has(FireOpacityFromTexture);
    flags.set(Emission, hasSource(sources.emission, EmissionFromTexture) && !lacksFireOpacity);
    flags.set(Diffuse, hasSource(sources.diffuse, DiffuseFromTexture));
}

void bindRamps(const SimulatorRenderParams& shared, const VolumeSources& sources, VolumeShader& volume)
{
    // Fire coloured by the grid uses neither ramp, so the colour and opacity ramps are bound or
    // left null together.
    const bool emissionFromRamp = sources.emission != VolumeSources::kEmissionFromColor;
    const bool diffuseFromRamp = sources.diffuse != VolumeSources::kSimpleDiffuse &&
                                 sources.diffuse != VolumeSources::kDiffuseFromColor &&
                                 !volume.flags.has(VolumeFlag::DiffuseFromTexture);
    // The ramps stay the property of the shared parameters; the shader gets bare pointers and must
    // not outlive them or use them after they are replaced.
    volume.emissionRamp = emissionFromRamp ? shared.emissionRamp.get() : nullptr;
    volume.fireOpacityRamp = emissionFromRamp ? shared.fireOpacityRamp.get() : nullptr;
    volume.diffuseRamp = diffuseFromRamp ? shared.diffuseRamp.get() : nullptr;
    volume.opacityRamp = sources.transparency != VolumeSources::kOff ? shared.opacityRamp.get() : nullptr;
}

void setChannelMappings(const SimulatorRenderParams& shared, const VolumeSources& sources, bool solidBelow,
                        VolumeShader& volume)
{
    for (const int slot : {ChannelSlot::Emission, ChannelSlot::Diffuse, ChannelSlot::Transparency}) {
        const ChannelRange& range = shared.ranges[slot];
        // The mapping is offset plus scale times value. A minimum of 300 and an extent of 1000
        // give -0.3 and 0.001, so 800 maps to 0.5. An empty range gives a scale of 0, and every
        // value then maps to 0.
        const float scale = range.extent > 0.0f ? 1.0f / range.extent : 0.0f;
        volume.channelMapping[slot] = {-scale * range.min, scale};
    }
    if (sources.transparency == VolumeSources::kOff)
        volume.channelMapping[ChannelSlot::Transparency] = {};
    // Mirrors the channel about the surface level, which swaps inside and outside but leaves the
    // surface in place: with a level of 0.5, 0.2 becomes 0.8 and 0.5 stays. It needs the level
    // that readMarching() stored.
    volume.channelMapping[ChannelSlot::Surface] =
        solidBelow ? ChannelMapping{2.0f * volume.params.surflevel, -1.0f} : ChannelMapping{};
}

ChannelRequests findChannelsInUse(const VolumeSources& sources, const VolumeShader& volume)
{
    // A texture may ask for the grid's colour, so any of these maps requests the colour channels
    // even if neither source uses them.
    const bool anyTexture = volume.flags.hasAny({VolumeFlag::EmissionFromTexture, VolumeFlag::FireOpacityFromTexture,
                                                 VolumeFlag::DiffuseFromTexture, VolumeFlag::TransparencyFromTexture});
    ChannelRequests used;
    // One map out of the two is not enough to drop the channel, since the other part of the fire
    // still reads it.
    used.set(ChannelRequest::Emission,
             volume.flags.has(VolumeFlag::Emission) && !volume.flags.has(kEmissionAllFromTextures));
    // The ramp is null for a simple colour, the grid's colour or a map, so its presence tells that
    // the channel is looked up.
    used.set(ChannelRequest::Diffuse, volume.flags.has(VolumeFlag::Diffuse) && volume.diffuseRamp);
    used.set(ChannelRequest::Color, sources.diffuse == VolumeSources::kDiffuseFromColor ||
                                        sources.emission == VolumeSources::kEmissionFromColor || anyTexture);
    return used;
}

/// This decompresses the channels, so that no render thread has to.
void bindChannels(const VolumeSources& sources, CindraFrameData& frame, VolumeShader& volume)
{
    const auto bind = [&](int slot, int channel) {
        // A source may also stand for something other than a channel, such as a texture or off.
        // Numbers outside the grid's range leave the slot unbound.
        if (channel > GridChannels::ChNone && channel < GridChannels::kCount)
            volume.setChannelSource(&frame, slot, frame.getGridChannel(channel));
    };
    // Bound before the early return, because an isosurface needs this channel more than any other.
    bind(ChannelSlot::Surface, sources.surface);
    // A surface's material takes the grid's own coordinates, and nothing else is sampled on it.
    if (volume.flags.has(VolumeFlag::Isosurface))
        return;

    // Stored by readSources() just before this is called; a stale mask would bind the channels of
    // the last frame.
    const ChannelRequests used = volume.params.channelUseMask;
    if (used.has(ChannelRequest::Emission) && volume.emissionRamp)
        bind(ChannelSlot::Emission, sources.emission);
    if (used.has(ChannelRequest::Diffuse))
        bind(ChannelSlot::Diffuse, sources.diffuse);
    bind(ChannelSlot::Transparency, sources.transparencyChannel());
    for (int i = 0; i < 3; ++i) {
        bind(ChannelSlot::TextureU + i, GridChannels::ChTexU + i);
        if (used.has(ChannelRequest::Color))
            bind(ChannelSlot::Red + i, GridChannels::ChRed + i);
    }
}

void readSources(HostSimulator& simulator, CindraFrameData* frame, TimeValue t, VolumeShader& volume)
{
    const HostParameters& parameters = simulator.parameters();
    // A local copy of the choices, so the change to transparency below stays out of the scene's
    // parameters.
    VolumeSources sources(parameters);
    readSourceFlags(parameters, sources, volume);
    // A missing map counts as no transparency source. This has to come before the ramps, mappings
    // and channels, which each test for it and would otherwise disagree.
    if (sources.transparency == VolumeSources::kTexture && !volume.flags.has(VolumeFlag::TransparencyFromTexture))
        sources.transparency = VolumeSources::kOff;

    bindRamps(simulator.renderParams(), sources, volume);
    setChannelMappings(simulator.renderParams(), sources, parameters.isOn("solidbelow", t), volume);
    VolumeShaderParams& params = volume.params;
    params.diffuseFromColour = sources.diffuse == VolumeSources::kDiffuseFromColor;
    // Reads the ramp bound above, so bindRamps() must come first. The user's colour serves only
    // when there is no diffuse ramp.
    params.simpleColor =
        volume.diffuseRamp ? *volume.diffuseRamp : toKraelColor(parameters.getColor("simple_color", t));
    // Needs the final flags and the diffuse ramp, and must be stored before bindChannels() reads
    // it.
    params.channelUseMask = findChannelsInUse(sources, volume);
    if (frame)
        bindChannels(sources, *frame, volume);
}

} // namespace

void readChannelRanges(HostSimulator& simulator, CindraFrameData* frame)
{
    const VolumeSources sources(simulator.parameters());
    // The order is that of the slots by which setChannelMappings() picks a range: emission,
    // diffuse, transparency. Run this for a new frame before readRenderParameters(), or the old
    // ranges scale the new values.
    simulator.renderParams().ranges = {readChannelArgument(sources.emissionChannel(), frame),
                                       readChannelArgument(sources.diffuseChannel(), frame),
                                       readChannelArgument(sources.transparencyChannel(), frame)};
}

const KUtils::Transform& getGridTransform(HostSimulator& simulator, const CindraFrameData* frame)
{
    // The result refers to the frame or to the simulator's parameters, so it is valid only as long
    // as they are.
    return frame ? frame->gridTransform : simulator.renderParams().fallbackTransform;
}

bool placeVolume(VolumeShader& volume, const KUtils::Transform& objectToGrid, const Matrix3& atOpen,
                 const Matrix3& atClose)
{
    // Read from right to left: a world point goes to the object's space first, then to the grid's.
    const KUtils::Transform worldToGridAtOpen = objectToGrid * toTransform(Inverse(atOpen));
    const KUtils::Transform worldToGridAtClose = objectToGrid * toTransform(Inverse(atClose));
    // An object scaled to nothing along an axis has no usable inverse. Both matrices are tested,
    // since the object may collapse at only one end of the exposure.
    if (inverse(worldToGridAtOpen).isFinite() && inverse(worldToGridAtClose).isFinite()) {
        volume.setTransforms(worldToGridAtOpen, worldToGridAtClose, objectToGrid);
        return true;
    }
    // The shader is left with an empty grid and identity transforms, so no infinite or undefined
    // number reaches the renderer. The caller must bind no channels after a false result.
    constexpr KUtils::Transform kIdentity = KUtils::Transform::identity();
    volume.releaseChannelSources();
    volume.setGridSize({0, 0, 0});
    volume.setTransforms(kIdentity, kIdentity, kIdentity);
    return false;
}

void readRenderParameters(HostSimulator& simulator, VolumeShader& volume, CindraFrameData* frame,
                          const Matrix3& objectToWorld, TimeValue t, bool volumetric)
{
    // Without a frame, everything left from an earlier one is released, and the multiplier is
    // carried across by hand. A copy would otherwise lose what prepareCopy() gave it.
    if (!frame) {
        const float inverseGamma = volume.params.gammaMultiplier; // Set once for all frames.
        volume.releaseVolumeShader();
        volume.params.gammaMultiplier = inverseGamma;
    }
    // An assignment, not an addition: all flags of the previous frame go, including those set by
    // others after the last call.
    volume.flags = VolumeFlag::MediumAttenuation;
    volume.drawnByEffect = false;
    volume.releaseChannelSources();
    volume.setGridSize(frame ? frame->resolution : simulator.renderParams().fallbackGridSize);
    // Both ends of the exposure get the same matrix, so the node stands still unless placeVolume()
    // is called again with two different ones.
    const bool placed = placeVolume(volume, getGridTransform(simulator, frame), objectToWorld, objectToWorld);

    const HostParameters& parameters = simulator.parameters();
    // The order from here on matters: opacities come before lighting, and the sources come last,
    // as they use the mode flags, the surface level and the fire opacity mode.
    readModeFlags(parameters, simulator.renderMode(), t, volumetric, volume.flags);
    readMarching(parameters, t, volume.params);
    readOpacities(parameters, t, simulator.getSmokeScale(frame), volume.params);
    readLighting(parameters, t, volume.params);
    readMotion(parameters, t, volume.params);
    readDisplacement(parameters, t, volume.params);
    // A volume that could not be placed is read as if it had no frame, which keeps channels from
    // being bound to its empty grid.
    readSources(simulator, placed ? frame : nullptr, t, volume);
}
