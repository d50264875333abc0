// What the library does for features that our own renderer lacks or seldom uses. Each test plays that part itself.

#include "host/mainplugin/volume_effect.h"
#include "krael/shade_context.h"
#include "max/global_settings.h"
#include "max/render_queries.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/render.h"

namespace {

using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::RenderElementType;
using MainPlugin::Simulator;
using TestSupport::makeSlab;
using TestSupport::RenderProbe;

KraelContext& contextOf(ShadeContext& context)
{
    return KUtils::KraelShadeContext::from(context)->getKraelContext();
}

// The probe exists before a test's body runs. The test hangs its own code on the hooks, and the
// render calls them.
struct RendererFeatures : TestSupport::PluginTest {
    /// A slab that hides nothing and emits 1 in each cell.
    Simulator& addGlow()
    {
        Simulator& glow = addSimulator(makeSlab(), {{"smoketransp", 1}, {"earg", 2}, {"fire_opacity_mode", 1}});
        glow.ramps().setEmission({{0, KUtils::kWhite}});
        return glow;
    }

    RenderProbe& probe = *new RenderProbe;
};

TEST_F(RendererFeatures, AMediumDimsEachSampleByTheDistanceToIt)
{
    // Over the 100 units to the hit, green is halved, and blue is dimmed beyond what can be divided out again.
    static constexpr KUtils::Color kAbsorption(0.0f, 0.00693f, 0.5f);
    const struct Haze final : KUtils::KraelMedium {
        void attenuate(KraelContext& context) const override
        {
            context.mediumTransmittance *=
                kAbsorption.map([&](float a) { return std::exp(-a * context.hit.distance); });
        }
    } haze;

    addGlow();
    KUtils::Color seen = KUtils::kBlack;
    probe.onRay = [&](ShadeContext& shadeContext) {
        KraelContext& context = contextOf(shadeContext);
        context.ray.aim({8, -2, 8}, {0, 1, 0}, nullptr);
        // Puts the hit at y = -2 + 100 = 98, the end point passed on below. It has to be set
        // before attenuate(), which reads it.
        context.hit.distance = 100;
        context.media.enter(haze);
        haze.attenuate(context);

        Color color, alpha;
        auto* effect = static_cast<MainPlugin::VolumeEffect*>(findGlobalRenderSettings());
        plugin.bridge().atmosVolumeShadeKrael(effect, shadeContext, {8, -2, 8}, {8, 98, 8}, color, alpha);
        // The transmittance is read after the call and multiplied in. The glow must then come out
        // dimmed by the way to each cell, not by the full 100 units.
        seen = toKraelColor(color) * context.mediumTransmittance;
    };
    render();

    EXPECT_NEAR(seen.r, 16, 0.16f);
    for (const int channel : {1, 2}) {
        const float a = kAbsorption[channel];
        // The slab spans the distances 2 to 18, and this integrates exp(-a * s) over them: about
        // 14.9 for green and 0.74 for blue. Red is not absorbed and gets 1 from each of the 16
        // cells.
        const float integral = (std::exp(-2 * a) - std::exp(-18 * a)) / a;
        EXPECT_NEAR(seen[channel], integral, 0.03f * integral) << channel;
    }
}

TEST_F(RendererFeatures, PhotonsLightSmokeByTheNodesCausticsProperties)
{
    Simulator& smoke = addSimulator(makeSlab(), {{"rendstep", 100}, {"lightcache", true}});
    job.lights.emplace_back();
    lookAlongY(-50, 8);

    std::vector<KUtils::RayState> lit;
    uint32_t shadowRay = 0;
    probe.onRay = [&](ShadeContext& shadeContext) {
        KraelContext& context = contextOf(shadeContext);
        if (context.ray.flags.has(RayFlag::Shadow)) {
            // The ray that the smoke was lit for is the shadow ray's parent, and it holds the
            // power and weight at that step.
            if (std::exchange(shadowRay, context.rayId) != context.rayId) // Each is shown in several segments.
                lit.push_back(context.parent->ray);
        } else if (!context.parent) {
            // The photon has a parent, so it does not start another photon when it comes through
            // this hook itself.
            const KUtils::ScopedContext photon(context.spawn(KUtils::kWhite, RayFlag::Photon));
            photon->ray.aim({8, -10, 8}, {0, 1, 0}, nullptr);
            photon->trace();
        }
    };
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        set(smoke, {{"rendMode", mode}});
        // Replaces the whole property buffer, so the zero that the previous mode left for
        // receiving caustics is gone.
        smoke.node().SetUserPropBuffer(TEXT("Krael_Caustics_Multipier = 3"));
        render();
        ASSERT_NEAR(double(lit.size()), 16, 1) << "one for each step, and none for the cells of the light cache";
        EXPECT_EQ(lit.back().power, KUtils::Color(3));
        // The first step has no smoke before it and keeps the full weight of pi. The last has
        // almost the whole slab before it: pi * 0.185 = 0.58.
        EXPECT_NEAR(lit.front().weight.g, KUtils::kPi, 1e-4f);
        EXPECT_NEAR(lit.back().weight.g, KUtils::kPi * kSlabTransmittance, 0.15f); // Give or take two steps.

        lit.clear();
        smoke.node().SetUserPropInt(TEXT("Krael_Caustics_Receive"), 0);
        render();
        EXPECT_EQ(lit.size(), 0u);
    }
}

TEST_F(RendererFeatures, ElementsMadeFromLightPathsGetTheFireAsALightSelect)
{
    Simulator& glow = addGlow();
    job.elements = {{RenderElementType::GI, "gi"}, {RenderElementType::LightSelect, "fire", -1}};
    KUtils::KraelCore* core = nullptr;
    probe.onPrepared = [&] {
        core = KUtils::getRenderGlobalContext();
        // The settings are read-only to the library. The cast lets the test play a renderer that
        // makes its elements from light paths.
        const_cast<KUtils::RenderSettings*>(core->settings)->elementsFromPaths = true;
        // The index of "fire" in job.elements, which is read back below.
        core->emissionRouting.selfIllumination = 1;
    };
    for (const int mode : {0, 1}) {
        set(glow, {{"rendMode", mode}});
        EXPECT_NEAR(TestSupport::render(job).element(1)[0].color.g, 16, 0.16f) << "mode " << mode;
    }
    // The core is still there after the renders, and the routing would stay in it.
    core->emissionRouting = {};
}

// The exception crosses from one library into another, each with a C++ runtime of its own.
TEST_F(RendererFeatures, ABSDFPoolThatCannotGrowAbortsTheRenderWithoutThrowingIntoTheRenderer)
{
    addSimulator(makeSlab(), {{"rendMode", 1}, {"rendstep", 400}});
    job.giBounces = 1;
    std::optional<TestSupport::FailAllocation> failure;
    int failing = 0;
    // Arms the failure only after preparation, and one allocation later in each render than in the
    // one before.
    probe.onPrepared = [&] { failure.emplace(++failing); };

    Krender::FrameBuffer frameBuffer(job);
    Krender::RenderMonitor monitor;
    do {
        // Last round's failure has to be gone before the next render prepares. The loop ends with
        // the render that makes too few allocations to reach the one due to fail.
        failure.reset();
        status = Krender::render(job, frameBuffer, monitor);
        EXPECT_EQ(status, failure->happened() ? Krender::RenderStatus::Aborted : Krender::RenderStatus::Finished)
            << "allocation " << failing << " fails";
    } while (failure->happened());
}

TEST_F(RendererFeatures, TheShutterComesFromThePresetOrElseFromTheSettings)
{
    Simulator& simulator = addSimulator(makeSlab(2));
    job.motionBlur = true;
    job.shutterDuration = 1;
    job.shutterCenter = 0.5f;
    MotionBlurSettings withoutFrame;
    float presetLength = 0;
    probe.onPrepared = [&] {
        KUtils::KraelCore& core = *KUtils::getRenderGlobalContext();
        // Without a frame, the shutter must come from the settings: one frame long around 0.5, so
        // from tick 0 to 160. The frame is put back before prepare() runs.
        const KUtils::FrameData* frame = std::exchange(core.frame, nullptr);
        IVolumeShader3dsMax& shader = *simulator.shaders[0];
        withoutFrame.on = shader.acquireMotionBlurSettings(0, &simulator.node(), nullptr, withoutFrame.start,
                                                           withoutFrame.end, withoutFrame.velocityElement);
        core.frame = frame;

        // 40 of the 160 ticks in a frame make 0.25, in place of the whole frame set above. A
        // failed assertion leaves only the lambda, but the length then stays 0 and fails below.
        ASSERT_TRUE(CDRUtils::newObject(shader.getData().motionBlurOverride, CachedMotionBlur{1, 0, 40}));
        presetLength = prepare(simulator, 1).params.shutterLength;
    };
    render();
    EXPECT_EQ(std::pair(withoutFrame.start, withoutFrame.end), std::pair(0, 160));
    EXPECT_EQ(presetLength, 0.25f);
}

} // namespace
