/*
 * The Birth operator is run inside a simulated particle system on small grids whose smoke,
 * temperature or fuel is known cell by cell. Most tests set parameters or feed inputs, step the
 * system, and compare the number, place and properties of the particles with values worked out by
 * hand. Where chance decides, either the tolerance is statistical or the seed is fixed. The last
 * tests cover the operator's particle group: how it follows changes in the system, undo, saving
 * and cloning.
 */
#include "maxsdk/chunk_io.h"
#include "maxsdk/hold.h"
#include "tests/support/heap.h"
#include "tests/thinking_particles/operators/operator_fixture.h"

#include <cmath>

namespace {

using testing::ElementsAre;

/// Gives 1, and counts how often it was asked: an operator with a state of its own would move on each time.
class CountingSource final : public DynOP {
public:
    int reads = 0;

    const WCHAR* GetName() override { return TEXT("Counting source"); }

    void InitInOutputs(PortList& ports) override
    {
        ports.AddPort(PortSide::Output, Particles::kPortTypeOf<float>, PortStyle::Output, TEXT("Value"));
    }

    bool Calculate(int output, void* value, InOutNode*, DYN&) override
    {
        if (output == 0) {
            *static_cast<float*>(value) = 1.0f;
            ++reads;
        }
        return true;
    }
};

class BirthOperator : public OperatorFixture {
protected:
    /// With no curve in use, Multiply leaves the weight at 1: every candidate is accepted.
    OperatorNode& addSureBirth(CDRUtils::Vec3i size)
    {
        OperatorNode& birth = addOperator("Birth", &addSimulator({smokeFrame(size, 0)}));
        set(birth, "use_s", 0);
        set(birth, "combine", int(BirthParams::Combination::Multiply));
        return birth;
    }

    int birthsInOneStep()
    {
        // The restart removes earlier particles and rewinds the random numbers, so the count is
        // that of this one step and repeats from call to call.
        system.restart();
        system.step(kFrame);
        return particles.count();
    }

    // Asks the operator which groups it uses and gives the first, or null when it names none.
    static PGroup* groupOf(OperatorNode& birth)
    {
        Tab<PGroup*> used;
        birth.op().EnumDyn(&birth, DynMessage::ListUsedGroups, &used);
        return used.Count() > 0 ? used[0] : nullptr;
    }
};

TEST_F(BirthOperator, TheCurveGivesEachCellItsChance)
{
    // Smoke 0.45 lands on entry 307, at x = 0.450024, where the default curve is 0.50033. The tolerance is 5 sigma.
    addOperator("Birth", &addSimulator({smokeFrame({64, 64, 64}, 0.45f)}));
    // 64 cubed is 262144 cells; half of them are expected, with a sigma of sqrt(262144 * 0.25) =
    // 256.
    EXPECT_NEAR(birthsInOneStep(), 131157, 1280);
}

TEST_F(BirthOperator, CombinesTheWeightsAndScalesThemByTheRate)
{
    CacheWriter::Frame frame = smokeFrame({20, 20, 20}, 0.45f);              // Weight 0.5.
    frame.addGrid(GridChannels::ChT, [](int, int, int) { return 760.78f; }); // 0.156.
    frame.addGrid(GridChannels::ChFuel, [](int, int, int) { return 0.5f; }); // 1, but switched off.
    OperatorNode& birth = addOperator("Birth", &addSimulator({frame}));
    set(birth, "use_v", 1); // Switched on, but not in the frame.
    set(birth, "rate_percent", 50.0f);

    // Add is 0.5 + 0.156, Multiply 0.5 * 0.156. If the unused fuel counted, Biggest would be 1 and
    // its births would double.
    const float weights[] = {0.656f, 0.078f, 0.5f}; // Add, Multiply, Biggest.
    for (int combination = 0; combination < 3; ++combination) {
        set(birth, "combine", combination);
        // 20 cubed is 8000 cells and the rate is 50 percent, so Add expects 2624 births, Multiply
        // 312 and Biggest 2000. The root of the expected count is a little above the true sigma,
        // which makes the tolerance slightly generous.
        const double expected = 8000 * 0.5 * weights[combination];
        EXPECT_NEAR(birthsInOneStep(), expected, 5 * std::sqrt(expected)) << combination;
    }
}

TEST_F(BirthOperator, ParticlesAppearInTheEligibleCellOfAMovedNode)
{
    CacheWriter::Frame frame({4, 4, 4});
    // This transform leads from the object to the grid: a factor of 0.5 makes a cell 2 units wide.
    frame.gridTransform = KUtils::Transform::scaling(KUtils::Vector(0.5f));
    frame.addGrid(GridChannels::ChSmoke, [](int x, int y, int z) { return x == 1 && y == 2 && z == 3 ? 0.5f : 0.0f; });
    INode& simulator = addSimulator({frame});
    // Matrices apply from left to right. The centre of cell (1, 2, 3) is at (2, 4, 6) in the
    // object, (6, 12, 18) when scaled, (-12, 6, 18) when turned and (88, 6, 18) when moved.
    simulator.SetNodeTM(0, ScaleMatrix({3, 3, 3}) * quarterTurnAboutZ() * TransMatrix({100, 0, 0}));
    addOperator("Birth", &simulator);

    // The one cell with smoke gives one birth a step; 20 of them try as many different jitters.
    for (int step = 0; step < 20; ++step)
        system.step(kFrame);
    ASSERT_EQ(particles.count(), 20);
    for (const Particle& particle : particles.living()) {
        const Point3 offset = particle.position - Point3(88, 6, 18); // A cell is 6 world units wide.
        EXPECT_LE(std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)}), 3.0f);
    }
}

TEST_F(BirthOperator, DrawsItsRandomNumbersInAFixedOrderAndRepeatsAfterARestart)
{
    // One cell around the origin, accepted for sure, so that each number drawn can be traced to
    // one property.
    OperatorNode& birth = addSureBirth({1, 1, 1});
    feed(birth, Birth::InSeed, 1);
    feed(birth, Birth::InLifespan, 10);
    feed(birth, Birth::InMassVariation, 50.0f);
    set(birth, "lifespan variation", 100.0f);
    set(birth, "size", 2.0f);
    set(birth, "size variation", 25.0f);

    // What drand48() gives after srand48(1): acceptance, jitter z, y, x, then life, size and mass.
    const float r[] = {0.041630f, 0.454492f, 0.834817f, 0.335986f, 0.565489f, 0.001767f, 0.187590f};
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(birthsInOneStep(), 1);
        // Jitter is drawn for z first, so x takes the fourth number: 0.335986 - 0.5 = -0.164. The
        // acceptance draw is used up even though the weight is 1.
        EXPECT_THAT(particles[0].position, IsNear(Point3(r[3] - 0.5f, r[2] - 0.5f, r[1] - 0.5f), 1e-5f));
        // The lifespan of 10 is in frames of 160 ticks. A variation of 100 percent can take away
        // all of it; here 1600 * (1 - 0.565489) leaves 695.
        EXPECT_EQ(particles[0].life, int(1600 - 1600 * r[4]));
        EXPECT_NEAR(particles[0].size, 2 - 0.5f * r[5], 1e-5f);
        EXPECT_NEAR(particles[0].mass, 1 - 0.5f * r[6], 1e-5f);

        system.step(kFrame);
        // Without a restart the random sequence runs on, so the second particle lands elsewhere in
        // the same cell.
        EXPECT_NE(particles[1].position, particles[0].position);
    }
}

TEST_F(BirthOperator, APassRefusedMemoryGivesBirthToNothing)
{
    OperatorNode& birth = addOperator("Birth", &addSimulator({smokeFrame({6, 6, 6}, 0.5f)})); // The curve's peak.
    set(birth, "combine", int(BirthParams::Combination::Multiply));
    // The list grows with each step and is never emptied here, which is why the rounds below
    // compare sizes before and after.
    const std::vector<int>& born = probe<int>(birth, Birth::OutBornParticle);

    const int all = birthsInOneStep();
    ASSERT_GT(all, 150);
    // Each round refuses memory at some point of the step. The outcome must be all births or none,
    // and the output must announce exactly the particles that were born.
    const int refusals = TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
        const size_t announced = born.size();
        const int births = birthsInOneStep();
        EXPECT_EQ(births, failure.happened() ? 0 : all);
        EXPECT_EQ(born.size() - announced, size_t(births)) << "handed on";
    });
    EXPECT_GE(refusals, 3) << "the curve's table, the candidates and the particle numbers";
}

TEST_F(BirthOperator, ReadsWhatNewParticlesGetAlsoInAStepWithoutBirths)
{
    OperatorNode& birth = addSureBirth({2, 2, 2});
    auto* const size = new CountingSource;
    birth.connect(Birth::InSize, system.add(size));
    system.step(kFrame);
    ASSERT_EQ(particles.count(), 8);
    // One read serves all eight births of the step.
    EXPECT_EQ(size->reads, 1);

    set(birth, "rate_percent", 0.0f);
    system.step(kFrame);
    ASSERT_EQ(particles.count(), 8);
    // The source is read although nobody is born, so an input with a state of its own stays in
    // step with time whatever the rate.
    EXPECT_EQ(size->reads, 2);
}

TEST_F(BirthOperator, ARatePerSecondThinsTheCandidatesEvenly)
{
    OperatorNode& birth = addSureBirth({40, 1, 1});
    set(birth, "rate_type", int(BirthParams::RateKind::PerSecond));
    const std::vector<int>& frameCounts = probe<int>(birth, Birth::OutFrameCounter);
    const std::vector<int>& totals = probe<int>(birth, Birth::OutAnimationCounter);

    // A step births what is due at the time it starts: 0 at tick 0, 20 at tick 3840 and 25 at tick
    // 4800.
    system.step(3840);
    system.step(960);
    ASSERT_EQ(particles.count(), 20) << "25 a second, after 0.8 seconds";
    system.step(kFrame);
    ASSERT_EQ(particles.count(), 25);
    // Five births among 40 cells take every eighth one: 0, 8, 16, 24 and 32. Half a unit is left
    // for the jitter.
    for (int index = 0; index < 5; ++index)
        EXPECT_NEAR(particles[20 + index].position.x, 8 * index, 0.5f);
    // The frame counter starts again at 1 in each step, while the animation counter runs on.
    EXPECT_THAT(std::vector(frameCounts.begin() + 19, frameCounts.end()), ElementsAre(20, 1, 2, 3, 4, 5));
    EXPECT_EQ(totals.back(), 25);

    set(birth, "rate_per_sec", 1.0f);
    system.step(kFrame);
    EXPECT_EQ(particles.count(), 25) << "a falling rate births none";

    set(birth, "rate_per_sec", 1e20f);
    // Both values exceed what an int can hold on the way: the births stop at the 40 candidates, 25
    // + 40 = 65, and the life in ticks stays at the largest int.
    feed(birth, Birth::InLifespan, INT32_MAX);
    system.step(kFrame);
    ASSERT_EQ(particles.count(), 65);
    EXPECT_EQ(particles[64].life, INT32_MAX);
}

TEST_F(BirthOperator, TestsOneFedPositionOrParticleWithoutJitter)
{
    CacheWriter::Frame frame({4, 1, 1});
    frame.addGrid(GridChannels::ChSmoke, {0.5f, 0.5f, 0, 0});
    INode& simulator = addSimulator({frame});
    addOperator("Birth", &simulator).connect(Birth::InParticle, addPass());
    feed(addOperator("Birth", &simulator), Birth::InPosition, Point3(0.75f, 0, 0));
    particles.add({.position = {0.25f, 0, 0}, .velocity = {}});
    // Lies in the last cell, which has no smoke, and so brings forth nothing.
    particles.add({.position = {3, 0, 0}, .velocity = {}});

    system.step(kFrame);
    ASSERT_EQ(particles.count(), 4);
    // The newcomer gets exactly the position tested; jitter would move it.
    EXPECT_EQ(particles[2].position, Point3(0.25f, 0, 0));
    EXPECT_EQ(particles[3].position, Point3(0.75f, 0, 0));
}

TEST_F(BirthOperator, BrokenCurvesWeighNothing)
{
    OperatorNode& birth = addOperator("Birth", &addSimulator({smokeFrame({4, 4, 4}, 0.5f)}));
    IParamBlock2& block = birth.parameters();
    const ParamID table = BirthParams::kSmoke.tableId;
    // Shows that the untouched curve lets every cell give birth, so the zeros below come from the
    // tables.
    ASSERT_EQ(birthsInOneStep(), 64);

    // 7 is not a multiple of 3 and 0 leaves no curve. Passing through 0 also drops the old points,
    // so the last three are new ones.
    for (const int count : {7, 0, 3}) { // The last has all its points at (0, 0), and so no range.
        block.SetCount(table, count);
        EXPECT_EQ(birthsInOneStep(), 0) << count;
    }
    for (int index = 0; index < 3; ++index)
        block.SetValue(table, 0, Point3(NAN, 1, 0), index);
    EXPECT_EQ(birthsInOneStep(), 0);
}

TEST_F(BirthOperator, ItsGroupFollowsTheSystemsGroups)
{
    OperatorNode& birth = addSureBirth({1, 1, 1});
    PGroup& fire = system.addGroup(TEXT("Fire"));
    PGroup& sparks = system.addGroup(TEXT("Sparks"), &fire);
    PGroup& embers = system.addGroup(TEXT("Embers"), &fire);
    PGroup& rain = system.addGroup(TEXT("Rain"));

    // The first default is taken because there is no group yet; the second must not displace it.
    // Of the replacements only the one for embers applies, which leads to sparks. Removing rain
    // then changes nothing.
    birth.op().EnumDyn(&birth, DynMessage::DefaultGroup, &embers);
    birth.op().EnumDyn(&birth, DynMessage::DefaultGroup, &rain);
    for (GroupReplacement replacement : {GroupReplacement{&embers, &sparks}, GroupReplacement{&fire, &rain}})
        birth.op().EnumDyn(&birth, DynMessage::ReplaceGroup, &replacement);
    system.removeGroup(rain);
    ASSERT_EQ(birthsInOneStep(), 1);
    EXPECT_EQ(particles[0].group, &sparks);

    // Sparks is a child of fire and goes with it. The removal is recorded between Begin() and
    // Accept(), so the operator's own loss of the group has to be part of the same undo step.
    GetHold().Begin();
    system.removeGroup(fire);
    GetHold().Accept(TEXT("Remove group"));
    EXPECT_EQ(groupOf(birth), nullptr);
    GetHold().Undo();
    EXPECT_EQ(groupOf(birth), &sparks);
    GetHold().Redo();
    EXPECT_EQ(groupOf(birth), nullptr);
}

TEST_F(BirthOperator, SavesAndClonesItsGroupAndReportsFileErrors)
{
    OperatorNode& birth = addOperator("Birth");
    PGroup& sparks = system.addGroup(TEXT("Sparks"));
    birth.op().EnumDyn(&birth, DynMessage::DefaultGroup, &sparks);
    OperatorNode& loaded = addOperator("Birth");
    ASSERT_TRUE(system.load(loaded, system.save(birth)));
    EXPECT_EQ(groupOf(loaded), &sparks);
    EXPECT_EQ(groupOf(system.clone(birth)), &sparks);

    // Even an operator without a group has something to write, and must pass on the failure.
    ISave fullDisk({}, 8);
    EXPECT_EQ(addOperator("Birth").op().Save(&fullDisk), IOResult::Error) << "no group, but no version either";

    ISave foreign({});
    foreign.BeginChunk(3);
    foreign.Write("data", 4);
    foreign.EndChunk();
    ILoad file(foreign.Bytes());
    EXPECT_EQ(loaded.op().Load(&file), IOResult::Error);
}

} // namespace
