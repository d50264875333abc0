/*
 * Gives operator tests a particle scene over cache files in a temporary folder, with helpers that
 * fill cache frames and wire up operators. A test connects a probe to an output before it steps
 * the system; each run of the probe then appends one value to the vector that the test holds. When
 * the test ends, as many frames must have been released as were loaded.
 */
#pragma once

#include "tests/support/particle_scene.h"
#include "tests/support/paths.h"
#include "thinking_particles/operators/birth.h"
#include "thinking_particles/operators/force.h"
#include "thinking_particles/operators/sample.h"

#include <gmock/gmock.h>

using Birth = ThinkingParticleBirth;
using Force = ThinkingParticleForce;
using Sample = ThinkingParticleSample;
using Particles::OperatorNode;
using Particles::Particle;

inline void PrintTo(const Point3& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ", " << point.z << ")";
}

MATCHER_P2(IsNear, expected, tolerance, "")
{
    return Length(arg - expected) <= tolerance;
}

/// Notes down its input each time it is run.
template <class Value>
class Probe final : public DynOP {
public:
    static constexpr int kInput = 2;
    std::vector<Value> seen;

    const WCHAR* GetName() override { return TEXT("Probe"); }

    void InitInOutputs(PortList& ports) override
    {
        ports.AddPort(PortSide::Input, Particles::kPortTypeOf<Value>, PortStyle::Input, TEXT("Value"));
    }

    bool Calculate(int, void*, InOutNode* node, DYN& dyn) override
    {
        // The entry is added before the read, so a run whose read fails still leaves an entry.
        return node->GetInValue(kInput, &seen.emplace_back(), dyn);
    }
};

/// The operators are tested as they are delivered: inside the loaded library, over real cache files.
class OperatorFixture : public testing::Test, private TestSupport::TempDir, public TestSupport::ParticleScene {
protected:
    // TempDir stands before ParticleScene in the base list, so path() is ready when the scene
    // needs it.
    OperatorFixture() : ParticleScene(TestSupport::binDir(), path()) {}

    ~OperatorFixture() override
    {
        // Frames still in the cache have no release counted yet, so this must come before the
        // comparison.
        library.releaseCachedFrames();
        EXPECT_EQ(loader.counts().releases, loader.counts().loads);
    }

    template <class Value>
    const std::vector<Value>& probe(OperatorNode& source, int output)
    {
        // The returned vector is a member of the recorder and can be read only while the recorder
        // exists.
        auto* const recorder = new Probe<Value>;
        system.add(recorder).connect(recorder->kInput, source, output);
        return recorder->seen;
    }

    OperatorNode& addPositionOf(OperatorNode& particleSource)
    {
        OperatorNode& position = system.add(new Particles::ParticlePosition);
        position.connect(Particles::ParticlePosition::kParticleInput, particleSource);
        return position;
    }

    static CacheWriter::Frame smokeFrame(CDRUtils::Vec3i size, float smoke)
    {
        CacheWriter::Frame frame(size);
        frame.addGrid(GridChannels::ChSmoke, [=](int, int, int) { return smoke; });
        return frame;
    }

    /// `velocityAt` takes grid coordinates.
    static void addVelocity(CacheWriter::Frame& frame, const std::function<Point3(Point3)>& velocityAt)
    {
        // The three velocity channels follow each other in the enum, so axis 0, 1 and 2 pick both
        // the channel and the component.
        for (int axis = 0; axis < 3; ++axis)
            frame.addGrid(GridChannels::Enum(GridChannels::ChVelX + axis),
                          [&](int x, int y, int z) { return velocityAt(Point3(x, y, z))[axis]; });
    }

    // The rows are the images of the axes: x turns to y, and y to -x.
    static Matrix3 quarterTurnAboutZ() { return {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {}}; }

    Particles::ParticleStore& particles = system.particles();
};
