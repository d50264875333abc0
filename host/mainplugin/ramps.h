#pragma once

#include "max/main_plugin/simulator_render_params.h"

#include <vector>

namespace MainPlugin {

/// `x` is the channel's value, from 0 at the frame's lowest to 1 at its highest.
template <class Value>
struct RampKey {
    float x = 0.0f;
    Value value{};
};

using ColorKeys = std::vector<RampKey<KUtils::Color>>;

/// The values are opacities per cell, from 0 to 1.
using OpacityKeys = std::vector<RampKey<float>>;

/// A simulator's four curves: linear between their keys and constant outside them.
class Ramps final : public SimulatorRenderParams {
public:
    /// A fire from black over red to pale yellow, grey smoke, and opacities that rise with the channel.
    Ramps();

    /// Not during a render. These throw std::invalid_argument unless there is a key, all numbers are finite, the x
    /// never fall and the opacities lie from 0 to 1.
    void setEmission(ColorKeys keys);
    void setDiffuse(ColorKeys keys);
    void setOpacity(OpacityKeys keys);
    void setFireOpacity(OpacityKeys keys);

    void buildEmissionRamp(TimeValue t) override;
    void buildDiffuseRamp(TimeValue t) override;
    void buildOpacityRamp(TimeValue t) override;

private:
    ColorKeys emission_;
    ColorKeys diffuse_;
    OpacityKeys opacity_;
    OpacityKeys fireOpacity_;
};

} // namespace MainPlugin
