#pragma once

#include "maxsdk/light.h"

class FireLightsKraelMax;
class VolumeShader;

/// The main plug-in's helper light, which stands in the scene for one node's fire while it renders.
class HostFireLight : public LightObject {
public:
    static constexpr Class_ID kClassId{0x127a6e1b, 0x12c0c0a};

    Class_ID ClassID() override { return kClassId; }

    VolumeShader* volumeShader = nullptr;     ///< Set by the shader that made the helper.
    FireLightsKraelMax* descriptor = nullptr; ///< The helper's own; null until a renderer has asked for it.
};
