/*
 * Runs the Sample operator over small cache frames with known contents and compares what its
 * outputs deliver with values worked out by hand. Particles are placed at fixed positions, their
 * positions are fed to the operator, and probes on its outputs collect one value per particle and
 * step. The probes have to be connected before the first step, both to see its values and because
 * the connections decide which channels get decompressed.
 */
#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "tests/thinking_particles/operators/operator_fixture.h"

namespace {

using testing::ElementsAre;
using testing::FloatNear;

class SampleOperator : public OperatorFixture {
protected:
    /// Samples at each of the positions in every step.
    OperatorNode& addSampler(INode& simulator, const std::vector<Point3>& positions)
    {
        // With no velocity the particles stay where they are, so later steps sample the same
        // places.
        for (const Point3& position : positions)
            particles.add({.position = position, .velocity = {}});
        OperatorNode& sample = addOperator("Sample", &simulator);
        sample.connect(Sample::InPosition, addPositionOf(addPass()));
        return sample;
    }
};

TEST_F(SampleOperator, EachOutputReadsItsChannelAndTheLastCellPlaneIsOutside)
{
    using namespace GridChannels;
    CacheWriter::Frame frame({4, 4, 4});
    // The field is linear, so interpolation between cells is exact. The first position gives 0.5 +
    // 2 * 1.25 + 4 * 2.75 = 14, and the hundreds tell which channel was read.
    for (const Enum channel : {ChT, ChSmoke, ChSpeed, ChRed, ChGreen, ChBlue, ChFuel, ChVisc})
        frame.addGrid(channel, [=](int x, int y, int z) { return float(100 * channel + x + 2 * y + 4 * z); });
    // The second position lies on the last plane of cells, x = 3 of 0 to 3, and the third just
    // below z = 0; both must read as zero.
    OperatorNode& sample = addSampler(addSimulator({frame}), {{0.5f, 1.25f, 2.75f}, {3, 1, 1}, {1, 1, -0.01f}});

    const std::pair<const std::vector<float>&, float> scalars[] = {
        {probe<float>(sample, Sample::OutTemperature), 114}, {probe<float>(sample, Sample::OutSmoke), 214},
        {probe<float>(sample, Sample::OutSpeed), 314},       {probe<float>(sample, Sample::OutFuel), 1014},
        {probe<float>(sample, Sample::OutViscosity), 2214},
    };
    const std::vector<Point3>& colors = probe<Point3>(sample, Sample::OutColor);
    system.step(kFrame);

    for (const auto& [seen, expected] : scalars)
        EXPECT_THAT(seen, ElementsAre(FloatNear(expected, expected * 1e-4f), 0, 0));
    EXPECT_THAT(colors, ElementsAre(IsNear(Point3(714, 814, 914), 0.1f), Point3(), Point3()));
}

TEST_F(SampleOperator, VelocityIsInWorldUnitsPerTickAndSpeedIsThenItsLength)
{
    CacheWriter::Frame frame({4, 4, 4});
    frame.gridTransform = KUtils::Transform::scaling(KUtils::Vector(0.5f));
    frame.velocityScale = 1.0f / 30;
    addVelocity(frame, [](Point3) { return Point3(3, 0, 0); });
    INode& simulator = addSimulator({frame});
    simulator.SetNodeTM(0, quarterTurnAboutZ());
    // The turn and the scaling put this position at cell (1, 1, 1). The speed there is 3 / 30 =
    // 0.1 cells or 0.2 units per frame, which over 160 ticks is 0.00125, and the turn points it
    // along y.
    OperatorNode& sample = addSampler(simulator, {{-2, 2, 2}});
    const std::vector<Point3>& velocities = probe<Point3>(sample, Sample::OutVelocity);
    const std::vector<float>& speeds = probe<float>(sample, Sample::OutSpeed);

    system.step(kFrame);
    // A step of no length must give zero, which is the second entry of each probe.
    system.step(0);
    EXPECT_THAT(velocities, ElementsAre(IsNear(Point3(0, 0.00125f, 0), 1e-8f), Point3()));
    EXPECT_THAT(speeds, ElementsAre(FloatNear(0.00125f, 1e-8f), 0));
}

TEST_F(SampleOperator, DecompressesOnlyWhatIsConnectedAndReadsZeroForAMissingChannel)
{
    CacheWriter::Frame frame = smokeFrame({4, 4, 4}, 0.5f);
    addVelocity(frame, [](Point3 p) { return p; });
    OperatorNode& sample = addSampler(addSimulator({frame}), {{1, 1, 1}});
    const std::vector<float>& smoke = probe<float>(sample, Sample::OutSmoke);
    const std::vector<float>& fuel = probe<float>(sample, Sample::OutFuel);

    system.step(kFrame);
    // The frame does hold velocities, so the channel can be invalid only because nothing asked for
    // it.
    EXPECT_FALSE((*getFrameDataArray())[0]->channels[GridChannels::ChVelX].valid);
    // Switching the operator off makes the second smoke value zero, although the frame still holds
    // 0.5.
    feed(sample, Sample::InOn, 0);
    system.step(kFrame);
    EXPECT_THAT(smoke, ElementsAre(0.5f, 0));
    EXPECT_THAT(fuel, ElementsAre(0, 0));
}

} // namespace
