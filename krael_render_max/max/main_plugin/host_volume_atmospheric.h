#pragma once

#include "kutils/vector.h"
#include "maxsdk/param_block.h"

#include <span>

class IVolumeShader3dsMax;
class VolumeShader;
class VolumeShaderBoxTree;

/// The main plug-in's atmospheric effect, as atmosVolumeShadeKrael() sees it. Render threads call it concurrently.
class HostVolumeAtmospheric {
public:
    /// A simulator node of the scene, in any render mode.
    struct ShaderEntry {
        INode* node = nullptr; ///< Null in an entry that is not in use.
        IVolumeShader3dsMax* shader = nullptr;
    };

    /// False when the segment certainly misses every volume. `time` runs from 0 to 1 over the shutter.
    virtual bool mayIntersect(float time, const KUtils::Vector& start, const KUtils::Vector& direction,
                              float length) const = 0;

    /// The block of the scene's GlobalRenderSettings, or null.
    virtual const IParamBlock2* getRenderSettings() const = 0;

    virtual std::span<const ShaderEntry> getShaders() const = 0;
    virtual std::span<VolumeShader* const> getVolumes() const = 0;
    virtual VolumeShaderBoxTree& getBoxTree() = 0;

    /// The exponent on the volumes' colour.
    virtual float getPower() const = 0;

protected:
    ~HostVolumeAtmospheric() = default;
};
