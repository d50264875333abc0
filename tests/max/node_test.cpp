/*
 * Covers the way from a node to what the plug-in reads of it: user property text, renderer
 * properties, the transform with its modifiers, parameters found by name or id, and the parameter
 * log. Most tests add a simulator to the scene, change its node and read the result back; the
 * first works on a bare node. The log test depends on the order of its steps, because it expects
 * what has changed since the step before.
 */
#include "max/node_param_logger.h"
#include "max/node_properties.h"
#include "max/node_transform.h"
#include "max/param_lookup.h"
#include "tests/support/plugin_fixture.h"

#include "max/global_settings.h"

namespace {

using Node = TestSupport::PluginTest;

TEST_F(Node, FloatPropertiesAreReadFromTheirOwnLineOnly)
{
    // -1 stands for a property that is not found: readUserPropFloat then has to return false and
    // leave value at the -1 it was given. A case can therefore not use -1 as a real value.
    const std::pair<const WCHAR*, float> cases[] = {
        {TEXT("key = 1,5"), 1.5f},
        {TEXT("other=7\r\nkey=-2e1\r\n"), -20},
        {TEXT(""), -1},
        {TEXT("other=7"), -1},
        {TEXT("key=none"), -1},
        {TEXT("key\r\nother=7\r\n"), -1},
        {TEXT("key=\r\n7"), -1},
    };
    INode node(1);
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(ToCStr(text).data());
        node.SetUserPropBuffer(text);
        float value = -1;
        EXPECT_EQ(readUserPropFloat(node, "key", value), expected != -1);
        EXPECT_EQ(value, expected);
    }
    MSTR text;
    node.GetUserPropBuffer(text);
    EXPECT_TRUE(text == MSTR(TEXT("key=\r\n7\r\n")));
}

TEST_F(Node, RendererPropertiesReachTheVolume)
{
    MainPlugin::Simulator& simulator = addSimulator(TestSupport::makeSlab(2));
    INode& node = simulator.node();
    node.SetUserPropBuffer(TEXT("Krael_GI_GenerateMultipier=3\r\nKrael_GI_Multipier=2\r\nKrael_GI_Receive=false\r\n"));
    node.SetUserPropInt(TEXT("Krael_GI_VisibleToRefractions"), 0);
    node.SetUserPropInt(TEXT("Krael_GI_VisibleToGI"), 1);
    node.SetCastShadows(false);

    const VolumeShader& volume = prepare(simulator);
    using enum RenderFlag;
    EXPECT_EQ(volume.renderFlags,
              RenderFlags({GeneratesGI, CastsNoShadows, GeneratesCaustics, ReceivesCaustics, HiddenFromRefractions}));
    // The two multipliers are easy to swap: Krael_GI_Multipier goes to giLightScale and
    // Krael_GI_GenerateMultipier to giMultiplier.
    EXPECT_EQ(volume.params.giLightScale, 2);
    EXPECT_EQ(volume.params.giMultiplier, 3);
    EXPECT_EQ(volume.causticsMultiplier, 1);
}

TEST_F(Node, EnabledXFormModifiersApplyBeforeTheNodeTransform)
{
    MainPlugin::Simulator& simulator = addSimulator(TestSupport::makeSlab(2));
    INode& node = simulator.node();
    auto* derived = new IDerivedObject(&simulator);
    auto* xform = new XFormModifier;
    xform->center.SetValue(0, TransMatrix({1, 0, 0}));
    xform->gizmo.SetValue(0, ScaleMatrix({2, 2, 2}));
    derived->AddModifier(xform);
    node.SetObjectRef(derived);
    node.SetNodeTM(0, TransMatrix({0, 0, 0}));
    node.SetNodeTM(100, TransMatrix({20, 0, 0}));

    Matrix3 transform;
    plugin.bridge().getSimulatorTFormIncludingXFormKrael(&node, 50, &transform);
    // At time 50 the node is halfway, at x = 10. The modifier's centre is added first, then its
    // gizmo scales and the node moves: x = (1 + 1) * 2 + 10 = 14. With the node first it would be
    // (11 + 1) * 2 = 24.
    EXPECT_EQ(Point3(1, 1, 1) * transform, Point3(14, 2, 2));
    xform->Enable(false);
    EXPECT_EQ(Point3(1, 1, 1) * getSimulatorTM(&node, 50), Point3(11, 1, 1));
    EXPECT_EQ(getSimulatorFromNode(&node), &simulator);
}

TEST_F(Node, ParametersAreFoundByNameAndById)
{
    MainPlugin::Simulator& simulator = addSimulator(TestSupport::makeSlab(2), {{"surflevel", 7}});
    IParamBlock2* block = nullptr;
    ParamID id = 0;
    ASSERT_TRUE(findParamByName("surflevel", simulator, block, id));
    EXPECT_EQ(block->GetFloat(id), 7);
    EXPECT_TRUE(findParamBlockById(id, simulator, block));
    EXPECT_FALSE(findParamByName("surflevle", simulator, block, id));
    // The failed search by name must have overwritten id, which was valid before; no block owns
    // what it left there.
    EXPECT_FALSE(findParamBlockById(id, simulator, block));
}

TEST_F(Node, PreparationLogsAllParametersOnceAndThenTheirChanges)
{
    MainPlugin::Simulator& simulator = addSimulator(TestSupport::makeSlab(2));
    const auto takeLog = [&] {
        std::string text = TestSupport::readFile(dir.file("parameters.log"));
        TestSupport::writeFile(dir.file("parameters.log"), "");
        std::erase(text, '\r');
        return text;
    };
    prepare(simulator, 0);
    EXPECT_NE(takeLog().find("\nsmoketransp=0.9\n"), std::string::npos);

    set(simulator, {{"smoketransp", 0.5}});
    prepare(simulator, 3 * GetTicksPerFrame() + 7);
    // Seven ticks into frame 3 still counts as frame 3, and of all the parameters the changed one
    // alone is logged.
    EXPECT_EQ(takeLog(), "_____________________F3\nsim1\nsmoketransp=0.5\n");

    // Over the whole animation, the node's own properties included.
    GetCOREInterface()->SetAnimRange({0, 2 * GetTicksPerFrame()});
    simulator.node().SetNodeTM(0, {});
    simulator.node().SetNodeTM(4 * GetTicksPerFrame(), TransMatrix({4, 0, 0}));
    plugin.globals().paramLogger.logNodeParams(simulator, NodeParamLogger::kAllBlocks, NodeParamLogger::kAllFrames,
                                               TEXT("sim1"), simulator.node().GetHandle(), "renderable");
    // The node moves 4 units in 4 frames, so frame 1 shows x = 1. Frame 2, the end of the range,
    // is not logged.
    EXPECT_EQ(takeLog(), "_____________________F0\nsim1\ntransform=4 -> (1 0 0),(0 1 0),(0 0 1),(0 0 0),\n"
                         "_____________________F1\nsim1\ntransform=4 -> (1 0 0),(0 1 0),(0 0 1),(1 0 0),\n");
}

} // namespace
