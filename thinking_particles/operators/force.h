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
    /// What is the same for all particles at one time. Good for `validity_`, and while the frame stays cached.
    struct Setting {
        uint64_t epoch = 0;
        bool hasSimulator = false;
        CindraFrameData* frame = nullptr;
        Box3 box; ///< In grid coordinates.
        bool velocityPrepared = false;
        float velocityScale = 0.0f;
        float influence = 0.0f;
        float influenceVariation = 0.0f;
        bool rotate = false;
        bool deleteOutside = false;
    };

    /// The share of the simulation's velocity that a particle takes on in one step.
    struct Blend {
        float influence = 0.0f;
        TimeValue step = 0;
        float share = 0.0f;
    };

    /// The setting's velocity scale for each tick of one step.
    struct StepScale {
        TimeValue step = 0;
        float perTick = 0.0f;
    };

    void readSetting(TimeValue time);
    void push(int particle, InOutNode& node, DYN& dyn);
    float velocityScalePerTick(TimeValue step);
    float drawBlend(InOutNode& node, DYN& dyn);
    /// `position` is in grid coordinates. Velocities are in world space, and not yet scaled.
    bool sampleVelocity(const Point3& position, Point3& velocity) const;
    Point3 curlSum(const Point3& position, const Point3& velocity) const;
    void turn(int particle, const Point3& curl, float blend, const DYN& dyn) const;

    Setting setting_;
    Blend lastBlend_;
    StepScale stepScale_; ///< Of `setting_`.
    GridSpace space_;
    SeededRandom random_;
};
