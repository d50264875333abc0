#pragma once

#include "cdrutils/array.h"
#include "maxsdk/atmospheric.h"
#include "maxsdk/param_block.h"

class VolumeShader;
class VolumeShaderBoxTree;

/// The main plug-in's settings for all volumes of the scene. The bridge prepares nothing in a scene without them.
class GlobalRenderSettings : public Atmospheric {
public:
    static constexpr Class_ID kClassId{0x15ea4421, 0x62877065};

    /// The parameters of block 0.
    enum Parameter : ParamID {
        kExportAsVolumeGrid = 0,
        kProbabilistic = 1,
        kGamma = 2,
        kProbabilisticSamples = 3,
        kProbabilisticSamplesGI = 4,
    };

    float inverseGamma = 1.0f;

    /// The volumes of the atmospheric mode. Whoever appends one also adds it to boxTree().
    CDRUtils::CdrArray<VolumeShader*> volumes;

    virtual VolumeShaderBoxTree& boxTree() = 0;

    Class_ID ClassID() final { return kClassId; }
};
