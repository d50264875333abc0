/*
 * The Force operator is tested on particles in a 9 x 9 x 9 velocity grid. addForce() builds the
 * simulator and hands each particle to the operator; the tests then run it and compare velocities
 * or alignments with closed formulas. Velocities are kept per tick, so they are multiplied by a
 * number of ticks before they are compared with the wind.
 */
#include "tests/thinking_particles/operators/operator_fixture.h"

#include <cmath>

namespace {

class ForceOperator : public OperatorFixture {
protected:
    /// A 9 x 9 x 9 grid of cells that are 2 units wide, with its first cell at the origin.
    OperatorNode& addForce(const std::function<Point3(Point3)>& velocityAt)
    {
        CacheWriter::Frame frame({9, 9, 9});
        frame.gridTransform = KUtils::Transform::scaling(KUtils::Vector(0.5f));
        frame.velocityScale = 0.1f;
        addVelocity(frame, velocityAt);
        // Kept in the fixture because a test moves and deletes the node later.
        simulator = &addSimulator({frame});
        OperatorNode& force = addOperator("Force", simulator);
        force.connect(Force::InParticle, addPass());
        return force;
    }

    OperatorNode& addWind()
    {
        // 8 cells, each 2 units wide, times the velocity scale of 0.1 give 1.6 units a step.
        return addForce([](Point3) { return Point3(8, 0, 0); });
    }

    int addParticle(Point3 position = {8, 8, 8}, float mass = 1)
    {
        return particles.add({.position = position, .velocity = {}, .mass = mass});
    }

    /// The wind's speed in world units per step.
    static constexpr float kWind = 8 * 2 * 0.1f;
    INode* simulator = nullptr;
};

TEST_F(ForceOperator, HalfTheInfluenceClosesHalfTheGapInOneSecondWhateverTheStep)
{
    set(addWind(), "influence", 50.0f);
    addParticle();
    for (const TimeValue step : {160, 2400, 4800}) {
        particles[0].velocity = {};
        // One second is 30, 2 or 1 steps. With two, each closes 1 - sqrt(0.5), about 29 percent,
        // of the gap that is left, and together they close half.
        for (TimeValue time = 0; time < kTicksPerSecond; time += step)
            system.calculate(step);
        EXPECT_THAT(particles[0].velocity * float(step) / kWind, IsNear(Point3(0.5f, 0, 0), 1e-4f)) << step;
    }
}

TEST_F(ForceOperator, ChangesTakeEffectWithoutAChangeOfTime)
{
    OperatorNode& force = addWind();
    addParticle({4, 8, 8});
    const auto velocityPerStep = [&](TimeValue step = kFrame) {
        system.calculate(step);
        // Always scaled by a whole frame, also after a step of 0 ticks, so that the results can be
        // compared.
        return particles[0].velocity * float(kFrame);
    };

    EXPECT_THAT(velocityPerStep(), IsNear(Point3(kWind, 0, 0), 1e-5f));
    set(force, "ignore_play_speed", 1);
    EXPECT_THAT(velocityPerStep(0), IsNear(Point3(kWind, 0, 0), 1e-5f)) << "a step of no time changes nothing";
    // Now the velocity counts per second: 16 units over 30 frames, without the scale of 0.1.
    EXPECT_THAT(velocityPerStep(), IsNear(Point3(16 * 0.03333f, 0, 0), 1e-6f));
    // The turn alone would put the grid at x from -17 to 1, away from the particle at x = 4; the
    // shift brings it back around it. The wind now blows along y.
    simulator->SetNodeTM(0, quarterTurnAboutZ() * TransMatrix({16, 0, 0}));
    EXPECT_THAT(velocityPerStep(), IsNear(Point3(0, 16 * 0.03333f, 0), 1e-6f));

    library.releaseCachedFrames();
    velocityPerStep();
    // The frame was dropped, so the step had to load it a second time.
    EXPECT_EQ(loader.counts().loads, 2);
    GetCOREInterface()->DeleteNode(simulator);
    particles[0].velocity = {};
    EXPECT_EQ(velocityPerStep(), Point3());
}

TEST_F(ForceOperator, VariationLowersEachParticlesInfluenceByItsOwnDraw)
{
    OperatorNode& force = addWind();
    feed(force, Force::InInfluence, 80.0f);
    set(force, "influence variation", 50.0f);
    set(force, "seed", 1);
    for (int run = 0; run < 2; ++run) {
        system.restart();
        addParticle();
        // If it used up a number, the third particle would get the third draw instead of 0.454492.
        addParticle({-5, 0, 0}); // Outside: draws nothing.
        addParticle();
        system.calculate(kTicksPerSecond);
        // A full second closes the gap by the influence itself: 0.8 * (1 - 0.5 * 0.041630) =
        // 0.783.
        EXPECT_NEAR(particles[0].velocity.x * kTicksPerSecond / kWind, 0.8f * (1 - 0.5f * 0.041630f), 1e-5f);
        EXPECT_NEAR(particles[2].velocity.x * kTicksPerSecond / kWind, 0.8f * (1 - 0.5f * 0.454492f), 1e-5f);
    }
}

TEST_F(ForceOperator, ParticlesOutsideDieOnRequestButNeverAtTimeZero)
{
    OperatorNode& force = addWind();
    set(force, "influence", 0.0f);
    set(force, "delete_outside", 1);
    // The last cell has its centre at 16 and reaches to 17, a border that still counts as inside.
    // The influence of 0 keeps the wind from carrying this particle across.
    const int onTheFace = addParticle({17, 8, 8});
    const int outside = addParticle({17.1f, 8, 8});

    // Starts at time 0, where even the particle outside is spared.
    system.step(kFrame);
    set(force, "delete_outside", 0);
    system.step(kFrame);
    EXPECT_TRUE(particles[outside].alive);
    set(force, "delete_outside", 1);
    system.step(kFrame);
    EXPECT_FALSE(particles[outside].alive);
    EXPECT_TRUE(particles[onTheFace].alive);
}

TEST_F(ForceOperator, ARigidRotationTurnsParticlesAboutItsAxis)
{
    const Point3 omega(0, 0, 0.6f);
    // Rotates about the middle cell, so the curl is the same everywhere.
    OperatorNode& force = addForce([&](Point3 p) { return CrossProd(omega, p - Point3(4, 4, 4)); });
    const Matrix3 tilted = RotAngleAxisMatrix({1, 0, 0}, 1.0f);
    const int inside = addParticle({7, 9, 8}, 2);
    const int atTheSide = addParticle({16, 8, 8}, 2);
    const int massless = addParticle({7, 9, 8}, 0);
    particles.SetAlignment(inside, tilted);
    system.calculate(kFrame);

    // The six neighbours sum to 4 h^2 omega; at the side one of the four that count is missing.
    const auto turnedX = [](float angle) { return Point3(std::cos(angle), std::sin(angle), 0); };
    // 10 * 4 * 0.6 * 160 / (4800 * 2) = 0.4 radians; the last 2 is the mass.
    const float angle = 10 * 4 * omega.z * kFrame / (kTicksPerSecond * 2);
    // The turn stands before the tilt in the product, so it goes about the particle's own axis.
    EXPECT_THAT(particles.Alignment(inside).GetRow(0), IsNear(turnedX(angle) * tilted, 1e-4f));
    EXPECT_THAT(particles.Alignment(atTheSide).GetRow(0), IsNear(turnedX(0.75f * angle), 1e-4f));
    // The turn is divided by the mass, so a particle without mass is left as it is.
    EXPECT_EQ(particles.Alignment(massless), Matrix3());

    set(force, "rotate", 0);
    const int later = addParticle();
    system.calculate(kFrame);
    EXPECT_EQ(particles.Alignment(later), Matrix3());
}

} // namespace
