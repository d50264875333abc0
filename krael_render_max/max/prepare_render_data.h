#pragma once

#include "kutils/flags.h"
#include "max/volume_shader_3dsmax.h"

struct RenderFrameNotes;

/// What a preparation leaves out. A preview is a preparation outside a render, or for the viewport.
enum class PrepareFlag : uint32_t {
    NoDisplacementInPreview = 0x1,
    NoCutterInPreview = 0x4,
    NoFireLights = 0x20,
    QuietInPreview = 0x100, ///< No warnings about the renderer's settings.
    Quiet = 0x200,
};
using PrepareFlags = KUtils::Flags<PrepareFlag>;

inline constexpr PrepareFlags kPrepareForRender{PrepareFlag::NoDisplacementInPreview, PrepareFlag::NoCutterInPreview,
                                                PrepareFlag::QuietInPreview};

/// For a scene whose volume effect is switched off.
inline constexpr PrepareFlags kPrepareWithoutEffect{PrepareFlag::NoDisplacementInPreview,
                                                    PrepareFlag::NoCutterInPreview, PrepareFlag::NoFireLights,
                                                    PrepareFlag::Quiet};

/// Makes a shader ready to render its simulator at `t`: loads the frame, then sets the parameters, textures,
/// transforms, displacement, cutter, light cache and fire lights. `volumetric` builds the ramps, which an isosurface
/// can do without. `notes` are the caller's on the simulator's loads (see loadRenderFrame()).
///
/// False when the shader was prepared for `t` already, in which case even changed parameters are not read again, and
/// when its light cache could not be allocated, which sets `VolumeShader::lightCacheFailed`.
bool prepareRenderData(HostSimulator& simulator, RenderFrameNotes& notes, IVolumeShader3dsMax& shader, TimeValue t,
                       bool volumetric, PrepareFlags flags);

/// Whether the simulator's fire is to light the scene.
bool areFireLightsEnabled(const VolumeShaderMaxData& data, HostSimulator& simulator);
