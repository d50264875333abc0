/*
 * Checks that a Birth operator reaches a simulator wrapped in a derived object and follows its
 * cache from frame to frame.
 */
#include "host/mainplugin/simulator.h"
#include "tests/thinking_particles/operators/operator_fixture.h"

namespace {

using MainPluginSimulator = OperatorFixture;

TEST_F(MainPluginSimulator, FeedsTheOperatorsFromUnderItsModifiers)
{
    const TestSupport::TempDir folder;
    CacheWriter::write(folder.file("fire_0000.ovr"), smokeFrame({2, 2, 2}, 0.0f));
    CacheWriter::write(folder.file("fire_0001.ovr"), smokeFrame({2, 2, 2}, 0.5f));
    auto* const simulator = new MainPlugin::Simulator(nullptr, folder.file("fire_####.ovr"));
    addOperator("Birth", GetCOREInterface()->CreateObjectNode(new IDerivedObject(simulator)));

    system.step(kFrame);
    EXPECT_EQ(particles.count(), 0);
    // The second frame has smoke of 0.5 in its 2 * 2 * 2 cells, which gives 8 particles.
    system.step(kFrame);
    EXPECT_EQ(particles.count(), 8);
}

} // namespace
