/*
 * Renders slabs of smoke and judges where they appear by 1 - alpha of a view ray; further tests
 * shade shadow segments, count log messages and make memory run short. The job belongs to the
 * fixture and keeps its camera, lights and copies from one render to the next, so a test that
 * renders repeatedly has to undo what it no longer wants. Logged messages add up over a test in
 * the same way. Code that must run in the middle of a render hangs on a probe's hooks.
 */
#include "host/mainplugin/volume_effect.h"
#include "max/global_settings.h"
#include "max/progress_helper.h"
#include "max/render_abort.h"
#include "maxsdk/shade_context.h"
#include "tests/support/plugin_fixture.h"

#include <thread>

namespace {

using Krender::RenderStatus;
using MainPlugin::Simulator;
using TestSupport::makeSlab;
using TestSupport::RenderProbe;

struct Rendering : TestSupport::PluginTest {
    /// Copies side by side along x, 20 apart, after the node itself at the origin.
    void addCopies(Simulator& simulator, int count)
    {
        Krender::Instancer& instancer = job.instancers.emplace_back(&simulator.node());
        for (int i = 1; i <= count; ++i)
            instancer.transforms.push_back(TransMatrix({20.0f * float(i), 0, 0}));
    }

    float transmittanceAt(float x)
    {
        lookAlongY(x, 8);
        const float alpha = render().alpha;
        // Alpha means nothing after an aborted render, so tests that expect an abort call render()
        // themselves.
        EXPECT_EQ(status, RenderStatus::Finished);
        return 1 - alpha;
    }

    /// Shades a shadow segment through the slab at `x`, as a renderer would for `light`; -1 when it is not shaded.
    float shadowAt(ShadeContext& context, LightDesc* light, float x, float length = 100)
    {
        context.mode = ShadeMode::Shadow;
        context.SetAtmosSkipLight(light);
        Color color, alpha;
        auto* effect = static_cast<MainPlugin::VolumeEffect*>(findGlobalRenderSettings());
        const bool shaded =
            plugin.bridge().atmosVolumeShadeKrael(effect, context, {x, 0, 8}, {x, length, 8}, color, alpha);
        return shaded ? 1 - alpha.g : -1;
    }
};

TEST_F(Rendering, EveryCopyIsDrawnOnceWithAndWithoutTheBoxTree)
{
    Simulator& simulator = addSimulator(makeSlab());
    // Nine and ten copies lie on either side of the count at which the box tree comes into use.
    for (const auto& [mode, copies] : {std::pair(0, 9), {0, 10}, {1, 10}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << copies << " copies");
        set(simulator, {{"rendMode", mode}});
        // addCopies() appends, so the copies of the previous case would otherwise be drawn as
        // well.
        job.instancers.clear();
        addCopies(simulator, copies);
        // A slab drawn twice would give 0.185 * 0.185 = 0.034, far outside the tolerance.
        EXPECT_NEAR(transmittanceAt(8), kSlabTransmittance, 0.004f);
        EXPECT_NEAR(transmittanceAt(20.0f * float(copies) + 8), kSlabTransmittance, 0.004f);
        // This ray passes through the gap between the copies at 20 to 36 and 40 to 56.
        EXPECT_EQ(transmittanceAt(38), 1);
    }
}

TEST_F(Rendering, CopiesOfAnAtmosphericVolumeAreGeometryWhileTheEffectIsOff)
{
    Simulator& simulator = addSimulator(makeSlab());
    addCopies(simulator, 1);
    static_cast<MainPlugin::VolumeEffect*>(findGlobalRenderSettings())->active = false;
    EXPECT_EQ(transmittanceAt(8), 1); // The node itself is the effect's to draw.
    EXPECT_NEAR(transmittanceAt(28), kSlabTransmittance, 0.004f);
}

TEST_F(Rendering, HiddenFlatAndMeshModeVolumesDrawNothing)
{
    Simulator& simulator = addSimulator(makeSlab());
    for (const int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        set(simulator, {{"rendMode", mode}});
        simulator.node().SetNodeTM(0, {});
        EXPECT_LT(transmittanceAt(8), 0.2f);
        simulator.node().Hide(true);
        EXPECT_EQ(transmittanceAt(8), 1);
        simulator.node().Hide(false);
        // A scale of 0 along the ray leaves the volume no depth and its matrix no inverse. The
        // next pass starts by undoing it.
        simulator.node().SetNodeTM(0, ScaleMatrix({1, 0, 1}));
        EXPECT_EQ(transmittanceAt(8), 1);
    }
    simulator.node().SetNodeTM(0, {});
    set(simulator, {{"rendMode", 5}});
    addCopies(simulator, 1);
    EXPECT_EQ(transmittanceAt(8), 1);
    EXPECT_EQ(transmittanceAt(28), 1);
}

TEST_F(Rendering, TheCutterKeepsWhatLiesInsideItsNode)
{
    INode* cutter = GetCOREInterface()->CreateObjectNode(new TriObject(MakeBoxMesh({{-9, 0, -9}, {30, 2, 30}})));
    // The cutter spans y from 0 * 2 + 5 = 5 to 2 * 2 + 5 = 9, so 4 of the slab's 16 cells remain,
    // or the other 12 once inverted. Without the node's scale it would be 2 and 14.
    cutter->SetNodeTM(0, ScaleMatrix({1, 2, 1}) * TransMatrix({0, 5, 0}));
    cutter->SetRenderable(false);
    Simulator& simulator = addSimulator(makeSlab(), {{"usegizmo", true}, {"gizmo", cutter}});
    EXPECT_NEAR(transmittanceAt(8), std::pow(0.9f, 4.0f), 0.01f);
    set(simulator, {{"invgizmo", true}});
    EXPECT_NEAR(transmittanceAt(8), std::pow(0.9f, 12.0f), 0.01f);
}

TEST_F(Rendering, ALightsExclusionListDropsOnlyTheShadowsThatItNames)
{
    struct ListedLight : LightDesc {
        const ExclList* GetExclList() override { return &list; }
        ExclList list;
    } light;

    // Enough volumes for the box tree, which knows nothing of the list.
    Simulator& listed = addSimulator(makeSlab());
    Simulator& other = addSimulator(makeSlab());
    other.node().SetNodeTM(0, TransMatrix({-20, 0, 0}));
    addCopies(other, 12);
    // Only the listed slab may stand at x = 8, as the cases below tell the two volumes apart by
    // their place.
    job.instancers[0].transforms.erase(job.instancers[0].transforms.begin());
    light.list.AddNode(&listed.node());

    int rays = 0;
    (new RenderProbe)->onRay = [&](ShadeContext& context) {
        ++rays;
        const struct {
            // An excluding list spares the listed node, an including one leaves only that node
            // casting, and one that does not concern shadows changes nothing.
            bool affectsShadows, include, listedCasts, otherCasts;
        } cases[] = {{true, false, false, true}, {true, true, true, false}, {false, false, true, true}};
        for (const auto& expected : cases) {
            light.list.SetFlag(ExclList::kAffectsShadowCasting, expected.affectsShadows);
            light.list.SetFlag(ExclList::kInclude, expected.include);
            EXPECT_NEAR(shadowAt(context, &light, 8), expected.listedCasts ? kSlabTransmittance : 1, 0.004f);
            EXPECT_NEAR(shadowAt(context, &light, 48), expected.otherCasts ? kSlabTransmittance : 1, 0.004f);
        }
        // There is nothing to shade on a segment of almost no length, nor in the gap at x = 18.
        EXPECT_EQ(shadowAt(context, nullptr, 8, 1e-7f), -1);
        EXPECT_EQ(shadowAt(context, nullptr, 18), -1);
    };
    render();
    // The checks above run inside the hook, so a probe that was not called would let the test pass
    // without them.
    EXPECT_EQ(rays, 1);
}

TEST_F(Rendering, InstancingWarnsOnceForEachSetting)
{
    addCopies(addSimulator(makeSlab(), {{"lightcache", true}, {"al_enable", true}, {"optvolpass", false}}), 11);
    job.maxTransparencyLevels = 1000; // Three grid diagonals of 277 steps.
    render();
    EXPECT_EQ(timesLogged("Using 'Volume Light Cache' on many"), 1);
    EXPECT_EQ(timesLogged("'Create Fire Lights' option is not supported"), 1);
    EXPECT_EQ(timesLogged("Optimize Big"), 0);
    EXPECT_EQ(timesLogged("Max transparency levels of Krael above 42666."), 1);

    // The first simulator and its copies stay in the job with the optimization off, so the one
    // message is due to the new simulator.
    addCopies(addSimulator(makeSlab(2), {{"optvolpass", true}}), 11);
    render();
    EXPECT_EQ(timesLogged("Optimize Big"), 1);
}

TEST_F(Rendering, CopiesWithoutAFrameNeedNoTransparencyLevels)
{
    addCopies(plugin.createSimulator("empty", dir.file("empty.ovr")), 11);
    EXPECT_EQ(transmittanceAt(8), 1);
    EXPECT_EQ(timesLogged("Max transparency levels of Krael above"), 0);
}

TEST_F(Rendering, ALightCacheThatDoesNotFitAbortsThatRenderOnly)
{
    Simulator& simulator = addSimulator(makeSlab(48), {{"lightcache", true}, {"rendstep", 100}});
    // Loaded before the limit applies, so that it is the light cache that fails and not the
    // reading of the file.
    simulator.loadFrame(0);
    for (const int mode : {0, 1}) {
        set(simulator, {{"rendMode", mode}});
        // A grid of 48 * 48 * 48 has 110592 cells, more than the limit even at one byte each. The
        // limit ends with each pass, so the render after the loop gets its memory.
        const TestSupport::LimitAllocationSize limit(100'000);
        render();
        EXPECT_EQ(status, RenderStatus::Aborted);
        EXPECT_TRUE(plugin.wasRenderAborted());
        // The log still holds the first pass's message, so the second pass finds two.
        EXPECT_EQ(timesLogged("[ERROR] Out of memory during volumetric rendering"), mode + 1);

        // The other shaders of the simulator may still point into its ramps.
        EXPECT_NE(simulator.renderParams().diffuseRamp, nullptr);
    }
    EXPECT_LT(transmittanceAt(8), 0.1f);
    EXPECT_FALSE(plugin.wasRenderAborted());
}

TEST_F(Rendering, SurvivesTheFailureOfAnyAllocation)
{
    INode* cutter = GetCOREInterface()->CreateObjectNode(new TriObject(MakeBoxMesh({{}, {30, 30, 30}})));
    cutter->SetRenderable(false);
    Simulator& simulator =
        addSimulator(makeSlab(4), {{"lightcache", true}, {"usegizmo", true}, {"gizmo", cutter}, {"rendstep", 100}});
    plugin.globals().paramLogger.logFilePath = "";
    addCopies(simulator, 1);
    job.lights.emplace_back();
    lookAlongY(22, 2);
    for (const int mode : {0, 1}) {
        set(simulator, {{"rendMode", mode}});
        const float expected = render().alpha;
        // The ray crosses the 4 cells of the copy at 20 to 24, which hide 1 - 0.9^4 = 0.34. An
        // empty picture would make the comparison below worthless.
        ASSERT_GT(expected, 0.3f);
        // Fails one allocation in each render, a later one every time, until a render makes fewer
        // than n. That render must match the undisturbed one exactly, which shows that the
        // failures left nothing damaged behind.
        for (int n = 1;; ++n) {
            const TestSupport::FailAllocation failure(n);
            const float alpha = render().alpha;
            if (!failure.happened()) {
                EXPECT_EQ(alpha, expected);
                break;
            }
        }
    }
}

TEST_F(Rendering, OnlyTheFirstAbortRequestIsShown)
{
    struct Monitor : Krender::RenderMonitor {
        void message(KUtils::MessageLevel, const char* text) override { messages.emplace_back(text); }
        std::vector<std::string> messages;
    } monitor;
    (new RenderProbe)->onPrepared = [&] {
        EXPECT_FALSE(plugin.bridge().getKraelProgressHelper()->isAborted());
        // Both requests are complete once the thread is joined, so the check after it cannot come
        // too early. The percent sign must reach the monitor as text, not as a format.
        std::thread([] {
            requestRenderAbort("100%s wrong");
            requestRenderAbort("second");
        }).join();
        EXPECT_TRUE(plugin.bridge().getKraelProgressHelper()->isAborted());
    };
    Krender::FrameBuffer frameBuffer(job);
    EXPECT_EQ(Krender::render(job, frameBuffer, monitor), RenderStatus::Aborted);
    EXPECT_EQ(monitor.messages, std::vector<std::string>{"100%s wrong"});
}

} // namespace
