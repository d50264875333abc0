#pragma once

#include "thinking_particles/operators/grid_space.h"
#include "thinking_particles/operators/simulator_operator.h"

/// Reads the simulation at a world position. Outside the grid, and without a frame, every output is 0.
class ThinkingParticleSample final : public SimulatorOperator {
public:
    enum Input { InOn, InTime, InPosition };
    enum Output { OutVelocity, OutSmoke, OutTemperature, OutFuel, OutColor, OutViscosity, OutSpeed };

    static OperatorDesc descriptor;

    ThinkingParticleSample();

    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override;

private:
    struct Values {
        Point3 velocity; ///< World units per tick.
        float smoke = 0.0f;
        float temperature = 0.0f;
        float fuel = 0.0f;
        Point3 color;
        float viscosity = 0.0f;
        float speed = 0.0f;
    };

    Values sample(InOutNode& node, DYN& dyn);
    Values sampleConnected(CindraFrameData* frame, const Point3& position, const InOutNode& node, TimeValue step) const;

    GridSpace space_;
    Values values_;
};
