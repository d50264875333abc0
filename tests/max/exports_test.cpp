#include "max/lights/fire_light_instance.h"
#include "max/progress_helper.h"
#include "max/texture_sampler.h"
#include "tests/support/plugin_fixture.h"

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

struct Exports : TestSupport::PluginTest {
    const MainPlugin::Bridge& bridge = plugin.bridge();
    MainPlugin::Simulator& simulator = addSimulator(TestSupport::makeSlab());
};

TEST_F(Exports, SetUpNestsAndCanBeRepeated)
{
    bridge.cdrKraelInitKraelSpecificGlobals();
    bridge.cdrKraelReleaseKraelSpecificGlobals();
    EXPECT_NE(bridge.getKraelProgressHelper(), nullptr);
    bridge.cdrKraelReleaseKraelSpecificGlobals();
    EXPECT_EQ(bridge.getKraelProgressHelper(), nullptr);

    bridge.cdrKraelInitKraelSpecificGlobals();
    EXPECT_FALSE(bridge.getKraelProgressHelper()->isAborted());
    for (const int mode : {0, 1}) { // Prepared by the main plug-in's own code, and by the bridge.
        SCOPED_TRACE(mode);
        set(simulator, {{"rendMode", mode}});
        {
            const TestSupport::LimitAllocationSize noGrid(1000); // The frame would render without its smoke.
            render();
            EXPECT_EQ(status, Krender::RenderStatus::Aborted);
        }
        EXPECT_NEAR(1 - render().alpha, kSlabTransmittance, 0.004f) << "the next render reads the frame again";
    }
}

TEST_F(Exports, ASecondSetUpAbortsARenderThatIsRefusedMemoryAsTheFirstDid)
{
    // Renders of the loaded frame, each with one more of its requests refused, until one is refused none.
    const auto abortedWhenRefused = [&] {
        int aborted = 0;
        for (int n = 1;; ++n) {
            const TestSupport::FailAllocation failure(n);
            render();
            if (!failure.happened())
                return aborted;
            aborted += status == Krender::RenderStatus::Aborted;
        }
    };
    set(simulator, {{"rendMode", 1}}); // Prepared by the bridge, not by the main plug-in's own copy of the code.
    render();
    const int afterFirstSetUp = abortedWhenRefused();
    EXPECT_GT(afterFirstSetUp, 0);

    bridge.cdrKraelReleaseKraelSpecificGlobals();
    bridge.cdrKraelInitKraelSpecificGlobals();
    render();
    EXPECT_EQ(abortedWhenRefused(), afterFirstSetUp);
}

TEST_F(Exports, TheRenderAfterOneThatWasRefusedMemoryReadsTheFrameAgain)
{
    set(simulator, {{"rendMode", 1}}); // Loaded by the bridge alone, and each render makes a new render object.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        simulator.frameLoader.forget(); // So that the render reads the frame.
        {
            const TestSupport::FailAllocation failure(n);
            render();
            if (!failure.happened())
                break;
        }
        EXPECT_NEAR(1 - render().alpha, kSlabTransmittance, 0.004f);
    }
}

// The main plug-in sizes its simulator by its own definition, of which the bridge knows only the members that it is
// handed. Every other byte of the object must come through a render as it went in.
TEST_F(Exports, ARenderWritesNoneOfTheSimulatorButTheMembersItIsHanded)
{
    const HostSimulator& host = simulator;
    const auto* const start = reinterpret_cast<const std::byte*>(&host);
    struct Range {
        std::ptrdiff_t begin, end;
    };
    const auto rangeOf = [&](const auto& member) {
        const std::ptrdiff_t begin = reinterpret_cast<const std::byte*>(&member) - start;
        return Range{begin, begin + std::ptrdiff_t(sizeof member)};
    };
    const Range handed[] = {rangeOf(host.renderData), rangeOf(host.frameLoader), rangeOf(host.state),
                            rangeOf(host.rendering),  rangeOf(host.shaders),     rangeOf(host.mesh)};
    const auto isHanded = [&](std::ptrdiff_t i) {
        return std::any_of(std::begin(handed), std::end(handed), [&](Range r) { return r.begin <= i && i < r.end; });
    };

    set(simulator, {{"rendMode", 1}}); // Loaded by the bridge.
    const std::vector<std::byte> before(start, start + sizeof(HostSimulator));
    EXPECT_NEAR(1 - render().alpha, kSlabTransmittance, 0.004f);
    std::vector<std::ptrdiff_t> written;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(before.size()); ++i)
        if (!isHanded(i) && start[i] != before[i])
            written.push_back(i);
    EXPECT_EQ(written, std::vector<std::ptrdiff_t>{}) << "offsets in the simulator";
}

TEST_F(Exports, ShadersAreDeletedThroughEitherPart)
{
    TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
        IVolumeShader3dsMax* first = bridge.createVolumeShaderKraelMax(&simulator.node(), simulator.renderData);
        IVolumeShader3dsMax* second = bridge.createVolumeShaderKraelMax(&simulator.node(), simulator.renderData);
        EXPECT_EQ(first && second, !failure.happened());
        bridge.deleteVolumeShaderKraelMax1(first);
        bridge.deleteVolumeShaderKraelMax2(second ? second->getVolumeShader() : nullptr);
    });
}

TEST_F(Exports, ASimulatorHasOneRenderObject)
{
    TestSupport::forEachFailingAllocation([&](const TestSupport::FailAllocation& failure) {
        const VolumeShaderKraelObjectMax* first = bridge.createRenderSpecificData(&simulator);
        const VolumeShaderKraelObjectMax* second = bridge.createRenderSpecificData(&simulator);
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(first, failure.happened() ? nullptr : second);
        bridge.destroyRenderSpecificData(&simulator);
    });
}

TEST_F(Exports, QueriesAnswerForTheRenderAndAreNeutralOutsideIt)
{
    struct Answers {
        bool blurred = false, velocityElement = true;
        TimeValue start = 0, end = 0;
        int thread = -1;
        bool hasTime = false;
        bool operator==(const Answers&) const = default;
    } answers;
    const auto ask = [&](ShadeContext& context) {
        answers.blurred = bridge.acquireMotionBlurSettingsKrael(320, &simulator.node(), answers.start, answers.end,
                                                                answers.velocityElement);
        float time = -1;
        bridge.getKraelMotionBlurTime(&context, time);
        bridge.getKraelThreadIndex(&context, answers.thread);
        answers.hasTime = time >= 0;
        EXPECT_FALSE(bridge.isKraelDRServer());
    };

    TextureSampler foreignContext;
    ask(foreignContext);
    EXPECT_EQ(answers, (Answers{false, false, 320, 320, -1, false}));

    job.time = 320;
    job.motionBlur = true;
    job.elements.push_back({KUtils::RenderElementType::Velocity, "velocity"});
    (new TestSupport::RenderProbe)->onRay = ask;
    render();
    EXPECT_EQ(answers, (Answers{true, true, 280, 360, 0, true}));
}

// The shader hands the instance over: it shades under it for the render, but its caller frees it, and deleting the
// shader or asking it again must not free it a second time.
TEST_F(Exports, TheFireLightInstanceOfAShaderIsItsCallersToFree)
{
    std::vector<KUtils::KRenderInstance*> made;
    (new TestSupport::RenderProbe)->onPrepared = [&] {
        IVolumeShader3dsMax* shader = bridge.createVolumeShaderKraelMax(&simulator.node(), simulator.renderData);
        ASSERT_NE(shader, nullptr);
        shader->getVolumeShader()->flags.set(VolumeFlag::Atmospheric);
        for (int i = 0; i < 2; ++i)
            made.push_back(shader->createFireLightInstance());
        bridge.deleteVolumeShaderKraelMax1(shader);
    };
    render();
    ASSERT_EQ(made.size(), 2u);
    for (KUtils::KRenderInstance* instance : made) {
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetINode(), &simulator.node());
        delete instance;
    }
}

TEST_F(Exports, ThereIsAProgressWindowOnlyOnTheUiThreadOfAnInteractiveApplication)
{
    VolumeShader& volume = prepare(simulator);
    EXPECT_FALSE(volume.beginProgress()->wantsMessagePump());

    GetCOREInterface()->SetNetworkRenderServer(false);
    std::thread([&] { EXPECT_FALSE(volume.beginProgress()->wantsMessagePump()); }).join();
    KUtils::ProgressCallback* window = volume.beginProgress();
    ASSERT_TRUE(window->wantsMessagePump());
    EXPECT_FALSE(volume.updateProgress(1, 4));
    window->setAbort(true);
    EXPECT_TRUE(volume.updateProgress(2, 4));
    volume.endProgress();
}

} // namespace
