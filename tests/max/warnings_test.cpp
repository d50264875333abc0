/*
 * Provokes the messages logged about missing channels, unreadable files, scarce memory and
 * unsuitable renderer settings, and counts them. The counts are totals over a test, so a later
 * check includes what earlier steps logged. Simulators are prepared directly, except in the last
 * test, which changes the renderer's settings from a probe's hook and prepares there.
 */
#include "cache/frame_data.h"
#include "krael/settings.h"
#include "max/render_queries.h"
#include "tests/support/plugin_fixture.h"

namespace {

using MainPlugin::Simulator;
using TestSupport::makeSlab;

struct Warnings : TestSupport::PluginTest {
    /// Prepares the moment halfway between two files that both hold `frame`.
    void prepareBetween(const std::string& name, const CacheWriter::Frame& frame, const Settings& settings = {})
    {
        for (const char* number : {"0", "1"})
            CacheWriter::write(dir.file(name + number + ".ovr"), frame);
        Simulator& simulator = plugin.createSimulator(name, dir.file(name + "#.ovr"));
        set(simulator, settings);
        // This moment falls on neither file, so blending has to combine the two.
        prepare(simulator, GetTicksPerFrame() / 2);
    }
};

TEST_F(Warnings, TellWhatBlendingLacks)
{
    // The same slab without velocity brings no message until "frmblend" is set.
    prepareBetween("plain", makeSlab(2));
    EXPECT_EQ(timesLogged("choppy"), 0);

    prepareBetween("still", makeSlab(2), {{"frmblend", 1}});
    EXPECT_EQ(timesLogged("[WARNING] The frame sequence must be simulated with Grid Velocity"), 1);

    CacheWriter::Frame anonymous = makeSlab(2);
    anonymous.addParticles("Foam", {{1, 1, 1}});
    prepareBetween("foam", anonymous);
    EXPECT_EQ(timesLogged("[WARNING] The following particle systems must be simulated with an 'ID' channel"), 1);
    EXPECT_EQ(timesLogged("    Foam"), 1);
}

TEST_F(Warnings, TellWhyACacheWasNotRead)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"junk.ovr", "[WARNING] The input .ovr file is damaged"},
                 {"junk.f3d", "[ERROR] Field3D cache read failed! If the cache was exported"}};
    for (const auto& [file, message] : cases) {
        TestSupport::writeFile(dir.file(file), std::string(1000, 'x'));
        Simulator& simulator = plugin.createSimulator(file, dir.file(file));
        set(simulator, {{"usrchmap", std::string("2,density;")}});
        // A file that cannot be read must leave an empty grid, not part of a frame.
        EXPECT_EQ(prepare(simulator).gridSize.x, 0);
        EXPECT_EQ(timesLogged(message), 1) << file;
    }

    Simulator& large = addSimulator(makeSlab(2));
    large.RenderBegin(0);
    {
        // One byte short of the frame object itself, so even this small grid cannot be read.
        const TestSupport::LimitAllocationSize limit(sizeof(CindraFrameData) - 1);
        prepare(large);
    }
    EXPECT_EQ(timesLogged("[ERROR] OVR cache read failed! Not enough memory!"), 1);
}

TEST_F(Warnings, TellOfRendererSettingsThatSpoilTheFireOrTheLightCache)
{
    Simulator& simulator = addSimulator(makeSlab(2), {{"lightcache", true}});
    job.giBounces = 1;
    TimeValue t = 0;
    (new TestSupport::RenderProbe)->onPrepared = [&] {
        auto& settings = const_cast<KUtils::RenderSettings&>(*getRendererSettings());
        settings.limitRayIntensity = true;
        settings.imageSampler = KUtils::ImageSamplerKind::Progressive;
        prepare(simulator, ++t);
    };
    render();
    EXPECT_EQ(timesLogged("sim1: Rendering in GI mode without using the CindraFX Fire Lights"), 1);
    EXPECT_EQ(timesLogged("sim1: Using the Progressive sampler"), 1);

    set(simulator, {{"al_enable", true}, {"lightcache", false}});
    render();
    // Both messages are from the first render. Turning on fire lights and turning off the light
    // cache removes the two causes, so the second render adds none.
    EXPECT_EQ(timesLogged("[WARNING] sim1: "), 2);
}

} // namespace
