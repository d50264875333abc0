#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/vec.h"
#include "kutils/color.h"
#include "kutils/transform.h"
#include "maxsdk/interval.h"

#include <array>

/// The extent of a grid channel's values, which a ramp's entries span.
struct ChannelRange {
    float min = 0.0f;
    float extent = 1.0f;
};

/// What all volume shaders of one simulator share. They point into the ramps, so only the main plug-in frees those,
/// and only when no shader is prepared.
class SimulatorRenderParams {
public:
    /// Each has 8000 entries, or is null until it is built. The opacities are ln(transmittance) per cell.
    CDRUtils::HeapArray<KUtils::Color> emissionRamp;
    CDRUtils::HeapArray<float> fireOpacityRamp;
    CDRUtils::HeapArray<KUtils::Color> diffuseRamp;
    CDRUtils::HeapArray<float> opacityRamp;

    /// Of the emission, diffuse and transparency channels in the frame prepared last.
    std::array<ChannelRange, 3> ranges;

    /// The grid that stands in when there is no frame.
    CDRUtils::Vec3i fallbackGridSize{0, 0, 0};
    KUtils::Transform fallbackTransform = KUtils::Transform::identity();

    /// Builds the fire-opacity ramp too. When memory runs out, a builder leaves its ramps null.
    virtual void buildEmissionRamp(TimeValue t) = 0;
    virtual void buildDiffuseRamp(TimeValue t) = 0;
    virtual void buildOpacityRamp(TimeValue t) = 0;

    void releaseRenderParamBuffers()
    {
        emissionRamp.reset();
        fireOpacityRamp.reset();
        diffuseRamp.reset();
        opacityRamp.reset();
    }

protected:
    ~SimulatorRenderParams() = default;
};
