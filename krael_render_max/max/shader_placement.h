#pragma once

#include "max/volume_shader_3dsmax.h"

/// Places the shader's volume, its textures and its renderer primitive: at both ends of the shutter when there is
/// motion blur, and else at `t`. Binds the velocity channel when motion blur or a render element needs it.
void placeShader(HostSimulator& simulator, VolumeShaderMaxData& data, TimeValue t);
