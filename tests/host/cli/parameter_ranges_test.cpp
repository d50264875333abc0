/*
 * Holds the documented parameter ranges, the scene loader and the plugin's parameter tables
 * together. Each row of kBounds goes through the loader as a --set assignment, once with a value
 * that must be refused in the given words and once with one that must be taken. The last test goes
 * the other way, from the plugin's tables back to the lists here, so a number parameter without a
 * range of its own cannot be added unnoticed. One more test covers a limit that depends on several
 * parameters at once.
 */
#include "tests/support/scene_fixture.h"

#include "host/mainplugin/particle_shader.h"

#include <gmock/gmock.h>

#include <set>

using namespace TestSupport;
using testing::HasSubstr;

namespace {

/// A number of docs/parameters.md with a value just outside the range that the table states, and one just inside.
struct Bound {
    std::string object; ///< As --set names it: "simulator", "particles" or "volumes".
    std::string name;
    // Kept as text, since it is pasted into an assignment and comes back word for word in the
    // message.
    std::string outside;
    std::string inside;
    // What follows "must be " in the message.
    std::string refusal;
};

// These strings have to stand above kBounds, which copies them: globals of one source file are
// initialized from top to bottom.
const std::string kAtLeast0 = "a number of at least 0", kWholeAtLeast0 = "a whole number of at least 0";
const std::string kAbove0 = "a number greater than 0";

// A parameter with two limits may have a row for each, as gridreduct has: 51201 and 0.99 are
// refused, 51200 and 1 taken. Where the limit itself is refused, it is the outside value, so pvar
// gives -1 as outside while szvar, which may be -1, gives -1.01.
const Bound kBounds[] = {
    {"simulator", "rendstep", "0", "1", "a whole number of at least 1"},
    {"simulator", "rendshadstep", "0", "1", "a whole number of at least 1"},
    {"simulator", "borderFade", "-0.01", "0", kAtLeast0},
    {"simulator", "difmul", "-0.01", "0", kAtLeast0},
    {"simulator", "emult", "-0.01", "0", kAtLeast0},
    {"simulator", "etmult", "-0.01", "0", kAtLeast0},
    {"simulator", "subred", "1", "0.999", "a number from 0 to 0.999"},
    {"simulator", "transfext", "-0.01", "0", kAtLeast0},
    {"simulator", "transfown", "-0.01", "0", kAtLeast0},
    {"simulator", "brdfscatter", "-0.01", "0", kAtLeast0},
    {"simulator", "brdfscatternogi", "-0.01", "0", kAtLeast0},
    {"simulator", "shad_strength", "-0.01", "0", kAtLeast0},
    {"simulator", "bounces", "-1", "0", kWholeAtLeast0},
    {"simulator", "lightsmult", "-0.01", "0", kAtLeast0},
    {"simulator", "lightsmultself", "-0.01", "0", kAtLeast0},
    {"simulator", "radmult", "0", "0.01", kAbove0},
    {"simulator", "al_cutoff", "-0.01", "0", kAtLeast0},
    {"simulator", "gridreduct", "51201", "51200", "a number from 1 to 51200"},
    {"simulator", "gridreduct", "0.99", "1", "a number from 1 to 51200"},
    {"simulator", "self_illum_map_min_pow", "-0.01", "0", kAtLeast0},
    {"simulator", "subdivs", "65", "64", "a whole number from 0 to 64"},
    {"simulator", "gisubdivs", "-1", "0", kWholeAtLeast0},
    {"simulator", "csubdivs", "-1", "0", kWholeAtLeast0},
    {"simulator", "mbsmooth", "-1", "0", kWholeAtLeast0},
    {"simulator", "inplength", "-1", "0", kWholeAtLeast0},
    {"simulator", "loopjnt", "-1", "0", kWholeAtLeast0},
    {"simulator", "gamma_mult", "0", "0.01", kAbove0},
    {"simulator", "prob_samples", "65537", "65536", "a whole number from 0 to 65536"},
    {"simulator", "prob_samples_gi", "-1", "0", "a whole number from 0 to 65536"},
    {"volumes", "gamma_mult", "-1", "0.01", kAbove0},
    {"volumes", "prob_samples", "-1", "0", "a whole number from 0 to 65536"},
    {"volumes", "prob_samples_gi", "65537", "65536", "a whole number from 0 to 65536"},
    {"particles", "szlimit", "-0.01", "0", kAtLeast0},
    {"particles", "cntmul", "-0.01", "0", kAtLeast0},
    {"particles", "cntmul_inc_nbrs", "0", "1", "a whole number of at least 1"},
    {"particles", "szmul", "-0.01", "0", kAtLeast0},
    {"particles", "szvar", "-1.01", "-1", "a number of at least -1"},
    {"particles", "szdist", "-0.01", "0", kAtLeast0},
    {"particles", "difmul", "-0.01", "0", kAtLeast0},
    {"particles", "ri", "0", "0.01", kAbove0},
    {"particles", "bounces", "101", "100", "a whole number from 0 to 100"},
    {"particles", "minw", "-0.01", "0", kAtLeast0},
    {"particles", "hlwidth", "-0.01", "0", kAtLeast0},
    {"particles", "hlmult", "-0.01", "0", kAtLeast0},
    {"particles", "pvar", "-1", "-0.99", "a number greater than -1"},
    {"particles", "ptAlpha", "1.01", "1", "a number from 0 to 1"},
    {"particles", "ptSize", "-0.01", "0", kAtLeast0},
    {"particles", "ptSizeExtra", "-0.01", "0", kAtLeast0},
    {"particles", "ptShadStren", "-0.01", "0", kAtLeast0},
    {"particles", "fogres", "0", "0.01", kAbove0},
    {"particles", "fogmult", "-0.01", "0", kAtLeast0},
    {"particles", "fogmult_legacy", "-0.01", "0", kAtLeast0},
    {"particles", "mbstep", "-1", "0.01", kAbove0},
    {"particles", "mblimit", "0", "1", "a whole number of at least 1"},
};

/// Those that the table leaves open, since every value means something: a level, an offset, a frame, a factor whose
/// sign turns a direction round, and those that have no effect.
const std::set<std::string> kOpen[] = {
    {"surflevel", "bias", "hhfactor", "displmul", "displfade", "displvelfade", "displgeomfade", "mbmult", "playat",
     "inpoffset", "t2f", "play_speed"},
    {"vertoffs", "szadd", "velmult"},
};

// The objects have no names and so go by "simulator" and "particles". The cache need not exist,
// because building a scene does not open it.
const std::string kObjects = R"(
camera = { position = [0, -100, 0] }
simulator = [{ cache = "none.ovr" }]
particles = [{ cache = "none.ovr" }]
)";

using ParameterRanges = SceneTest;

// The limit of 51200 falls to 100 when fire lights and selfshadow 2 work together, so no single
// row of kBounds can state it.
TEST_F(ParameterRanges, KeepTheGridOnWhichTheFireLightsItsSmokeWithinTheCachesResolution)
{
    const std::string refusal = "--set simulator.gridreduct=101: must be a number from 1 to 100 with al_enable and "
                                "selfshadow 2, which light the smoke on a grid of that resolution";
    // Tells whether the scene is refused, and checks on the way that the refusal has the full
    // expected text. Another kind of exception passes through and fails the test.
    const auto refuses = [&](const std::vector<std::string>& assignments) {
        try {
            Cli::Scene scene(sceneFile(kObjects, assignments));
        } catch (const Cli::SceneError& error) {
            EXPECT_EQ(error.what(), refusal);
            return true;
        }
        return false;
    };
    // Selfshadow is not assigned here and the value is still refused, so its default is 2.
    EXPECT_TRUE(refuses({"simulator.gridreduct=101", "simulator.al_enable=1"}));
    // The assignments come in another order, and the message still names gridreduct: the limit is
    // judged on the final values, not while they are being set.
    EXPECT_TRUE(refuses({"simulator.al_enable=1", "simulator.selfshadow=2", "simulator.gridreduct=101"}));
    EXPECT_FALSE(refuses({"simulator.al_enable=1", "simulator.gridreduct=100"}));
    // With selfshadow 1 there is no such grid, and the general limit holds again.
    EXPECT_FALSE(refuses({"simulator.al_enable=1", "simulator.selfshadow=1", "simulator.gridreduct=51200"}));
    EXPECT_FALSE(refuses({"simulator.gridreduct=51200"})); // Without fire lights it has no grid to lay.
}

TEST_F(ParameterRanges, RefuseANumberJustOutsideTheDocumentedRangeAndTakeOneJustInside)
{
    for (const auto& [object, name, outside, inside, refusal] : kBounds) {
        // Doubles as the start of the expected message: "--set simulator.rendstep=0" is followed
        // by ": must be a whole number of at least 1".
        const std::string refused = "--set " + object + "." + name + "=" + outside;
        try {
            // The assignment alone, without the 6 characters of "--set ".
            Cli::Scene scene(sceneFile(kObjects, {refused.substr(6)}));
            // Reached only if the constructor has not thrown.
            ADD_FAILURE() << refused << " was taken";
        } catch (const Cli::SceneError& error) {
            EXPECT_EQ(error.what(), refused + ": must be " + refusal);
        }
        EXPECT_NO_THROW(Cli::Scene(sceneFile(kObjects, {object + "." + name + "=" + inside}))) << name;
    }
}

// Goes through the number parameters of both objects and asks that each is either bounded in
// kBounds or listed in kOpen. A new parameter fails here until it is put into one of the two.
TEST(ParameterTables, BoundEveryNumberThatDoesNotMeanSomethingAtAnyValue)
{
    MainPlugin::Plugin plugin({.interactive = false});
    // In the order of kOpen, since one index serves both. The "volumes" rows of kBounds play no
    // part here.
    Animatable* const objects[] = {&plugin.createSimulator("simulator", "none.ovr"),
                                   &plugin.createParticleShader("particles", "none.ovr")};
    for (int i = 0; i < 2; ++i) {
        const ParamBlockDesc2& table = *objects[i]->GetParamBlock(0)->GetDesc();
        for (int index = 0; index < table.Count(); ++index) {
            const ParamDef& definition = table.GetParamDefByIndex(index);
            const bool number = definition.type == ParamType::Int || definition.type == ParamType::Float;
            // Equal limits mean that the definition states no range. Tables and parameters that
            // are not numbers are passed over.
            if (!number || definition.isTable || definition.low < definition.high)
                continue; // The parameter block itself refuses what lies outside its own range.
            const std::string object = i == 0 ? "simulator" : "particles";
            const bool bounded = std::ranges::any_of(
                kBounds, [&](const Bound& bound) { return bound.object == object && bound.name == definition.name; });
            // Two booleans that differ: exactly one list has the name. So subred, which is
            // bounded, must not be in kOpen, surflevel must be, and a name in both or in neither
            // fails.
            EXPECT_NE(bounded, kOpen[i].contains(definition.name)) << object << "." << definition.name;
        }
    }
}

} // namespace
