#pragma once

#include "thinking_particles/operators/grid_space.h"
#include "thinking_particles/operators/seeded_random.h"
#include "thinking_particles/operators/simulator_operator.h"

/// Pulls a particle's velocity towards the simulation's, and can turn the particle by the local curl.
class ThinkingParticleForce final : public SimulatorOperator {
public:
    enum Input { InOn, InTime, InParticle, InInfluence, InSeed };

    /// Stored in scenes.
    enum Param : ParamID {
        Influence = 1, ///< The percentage of the difference in velocity that goes in one second.
        InfluenceVariation = 2,
        IgnorePlaySpeed = 3,
        Rotate = 4,
        DeleteOutside = 5,
        Seed = 6,
    };

    static OperatorDesc descriptor;

    ThinkingParticleForce();

    int EnumDyn(InOutNode* node, DynMessage message, void* data) override;
    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override;

private:
    /// What the parameters say at one time. Read once for all particles, and good for `validity_`.
    struct Settings {
        Matrix3 objectToWorld;
        float influence = 0.0f;
        float influenceVariation = 0.0f;
        bool ignorePlaySpeed = false;
        bool rotate = false;
        bool deleteOutside = false;
    };

    /// The simulation where a particle is.
    struct Flow {
        CindraFrameData* frame;
        Box3 box;
        Point3 position; ///< In grid coordinates, as the box is.
        Point3 velocity; ///< In world space, not yet scaled.
    };

    void refreshSettings(const INode& simulator, TimeValue time);
    void push(int particle, CindraFrameData* frame, InOutNode& node, DYN& dyn);
    float drawBlend(InOutNode& node, DYN& dyn);
    Point3 curlSum(const Flow& flow) const;
    void turn(int particle, const Flow& flow, float blend, const DYN& dyn) const;

    Settings settings_;
    GridSpace space_;
    SeededRandom random_;
};
