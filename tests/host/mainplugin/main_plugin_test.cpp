/*
 * Exercises the plugin's parameters, ramps, frame loading and library bridge, mostly through the
 * exact text of their errors. An action that should fail is run through one helper that turns its
 * exception into a string, so that success and failure are compared alike. The loading test builds
 * a sequence with one good, one cut and one absent frame and asks for times on and between them.
 */
#include "host/mainplugin/simulator_parameters.h"
#include "tests/support/plugin_fixture.h"
#include "volume/ramp.h"

namespace {

using MainPlugin::Simulator;
using TestSupport::makeSlab;
using MainPluginTest = TestSupport::PluginTest;

// Returns the message of a std::exception thrown by the action, or an empty string if nothing was
// thrown. Exceptions of other types pass through and fail the test.
template <class Action>
std::string failureOf(Action action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST_F(MainPluginTest, AParameterRefusesWhatItCannotHold)
{
    // An empty message means that the value is accepted. A switch takes 1 but not 2, and 2^40 is
    // refused as a whole number because it does not fit into 32 bits.
    const std::tuple<const char*, MainPlugin::ParameterValue, const char*> cases[] = {
        {"jitter", 1, ""},
        {"surflevel", 2, ""},
        {"simple_color", 0.5, ""},
        {"jiter", 1, "is not a known parameter"},
        {"jitter", 2, "must be true, false, 1 or 0"},
        {"rendMode", 7, "must be a whole number from 0 to 6"},
        {"rendstep", 0.5, "must be a whole number"},
        {"rendstep", int64_t(1) << 40, "must be a whole number"},
        {"smoketransp", 1.5, "must be a number from 0 to 1"},
        {"surflevel", double(NAN), "must be a number"},
        {"gizmo", std::string("floor"), "must be a node"},
    };
    MainPlugin::Parameters& parameters = addSimulator(makeSlab(2)).parameters();
    for (const auto& [name, value, message] : cases)
        EXPECT_EQ(failureOf([&, &name = name, &value = value] { parameters.set(name, value); }), message) << name;
    // The NaN refused above must leave the earlier 2 in place. A single number given to a color
    // fills all three components.
    EXPECT_EQ(parameters.getFloat("surflevel"), 2);
    EXPECT_EQ(parameters.getColor("simple_color"), Color(0.5f, 0.5f, 0.5f));
}

TEST(Ramps, TabulateTheirKeysWithOpacitiesAsLogTransmittance)
{
    MainPlugin::Ramps ramps;
    ramps.setEmission({{0.25f, {1, 0, 0}}, {0.75f, {3, 4, 0}}});
    ramps.setFireOpacity({{0, 0}, {1, 1}});
    ramps.buildEmissionRamp(0);
    // Before the first key and after the last the ramp holds their colors. Position 0.5 is midway
    // between the keys, so it gives ((1 + 3) / 2, (0 + 4) / 2, 0) = (2, 2, 0).
    EXPECT_EQ(ramps.emissionRamp[rampIndex(0)], KUtils::Color(1, 0, 0));
    EXPECT_EQ(ramps.emissionRamp[rampIndex(0.5f)], KUtils::Color(2, 2, 0));
    EXPECT_EQ(ramps.emissionRamp[rampIndex(1)], KUtils::Color(3, 4, 0));
    // Opacity 0.25 is stored as log(1 - 0.25), so its exponential gives back the transmittance
    // 0.75.
    EXPECT_NEAR(std::exp(ramps.fireOpacityRamp[rampIndex(0.25f)]), 0.75f, 1e-6f);

    // Refused are a list without keys, positions that decrease, and an opacity above 1.
    EXPECT_THROW(ramps.setOpacity({}), std::invalid_argument);
    EXPECT_THROW(ramps.setOpacity({{1, 0}, {0, 1}}), std::invalid_argument);
    EXPECT_THROW(ramps.setOpacity({{0, 1.5f}}), std::invalid_argument);
}

TEST_F(MainPluginTest, AFrameThatCannotBeShownIsOneLineThatNamesItsFile)
{
    const std::string good = CacheWriter::encode(makeSlab(4));
    TestSupport::writeFile(dir.file("c_1.ovr"), good);
    TestSupport::writeFile(dir.file("c_2.ovr"), good.substr(0, good.size() / 2));
    TestSupport::writeFile(dir.file("c_4.ovr"), good);
    Simulator& simulator = plugin.createSimulator("c", dir.file("c_#.ovr"));
    const auto load = [&](double frame) {
        return failureOf([&] { simulator.loadFrame(TimeValue(frame * GetTicksPerFrame())); });
    };

    EXPECT_EQ(load(1), "");
    EXPECT_EQ(simulator.objectBounds(), KUtils::Box({0, 0, 0}, {4, 4, 4}));
    EXPECT_EQ(load(2), dir.file("c_2.ovr") + ": the cache file is damaged, incomplete or of an unsupported format");
    EXPECT_EQ(load(3), dir.file("c_3.ovr") + ": cannot open the cache file: No such file or directory");
    // A time between two frames needs both of them, and the error names the one that fails: c_2 at
    // 1.5, although c_1 is good, and c_5 at 4.5, although c_4 is. At 3.5 it is the earlier one,
    // c_3.
    EXPECT_EQ(load(1.5), dir.file("c_2.ovr") + ": the cache file is damaged, incomplete or of an unsupported format");
    EXPECT_EQ(load(3.5), dir.file("c_3.ovr") + ": cannot open the cache file: No such file or directory");
    EXPECT_EQ(load(4.5), dir.file("c_5.ovr") + ": cannot open the cache file: No such file or directory");
    EXPECT_EQ(timesLogged("[WARNING] The input"), 0);

    std::filesystem::create_directory(dir.file("c_6.ovr"));
    EXPECT_EQ(load(6), dir.file("c_6.ovr") + ": it is a folder, not a cache file");
}

TEST(Bridge, SaysWhenItCannotBeLoaded)
{
    EXPECT_EQ(failureOf([] { MainPlugin::Bridge("missing.dll"); }), "missing.dll: cannot load the library");
    // This library has to load where the test runs, since only then is the export looked up;
    // otherwise the first message would come again.
    EXPECT_EQ(failureOf([] { MainPlugin::Bridge("maxsdk.dll"); }),
              "maxsdk.dll: the library does not export cdrKraelPassGlobals");
}

} // namespace
