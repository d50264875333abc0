/*
 * Runs the built programs as a user would and judges them by exit status, output, messages and the
 * files they write. The fixture puts a sound puff_0000.ovr in a temporary folder; a test adds its
 * own caches and hands a scene to runScene, which saves it and passes its path to run, and then
 * looks at the picture or the messages. Many tests count newlines, so a message that breaks over
 * two lines fails too. The last two tests do without the fixture: one runs the cache maker, the
 * other loads the example scenes in this process.
 */
#include "host/readers/plain_format.h"
#include "tests/support/exr.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using namespace TestSupport;
using testing::HasSubstr;

namespace {

const std::string kPuff = kStage + "[[simulator]]\nname = 'puff'\ncache = 'puff_####.ovr'\n";

class CindraRender : public SceneTest {
protected:
    CindraRender() { writeCache("puff_0000.ovr", makePuff()); }

    // Puts the path of the renderer in front, so the arguments are those that a user would type
    // after the program's name.
    ProcessResult run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), (binDir() / "cindra-render").string());
        return runProcess(arguments);
    }

    // Overwrites scene.toml at each call, so a loop over cases leaves one scene file behind. The
    // given options go before the scene's path.
    ProcessResult runScene(const std::string& toml, const std::string& output, std::vector<std::string> arguments = {})
    {
        writeFile(dir.file("scene.toml"), toml);
        arguments.insert(arguments.end(), {dir.file("scene.toml"), "-o", dir.file(output)});
        return run(arguments);
    }
};

// Compares the renderer with a value that can be worked out by hand: a ray through 16 cells, each
// of which lets 0.9 of the light through, keeps 0.9^16 = 0.185, so the coverage must be about
// 0.815.
TEST_F(CindraRender, ShowsASlabWithTheCoverageOfBeerLambert)
{
    // The --set on the command line has to win over the 0.1 in the scene, with which the slab
    // would be practically opaque.
    CacheWriter::Frame slab({16, 16, 16});
    slab.standOnOrigin(2.0f);
    slab.addGrid(GridChannels::ChSmoke, [](int, int, int) { return 1.0f; });
    writeCache("slab_0002.ovr", slab);

    const ProcessResult result = runScene(R"(
        image = { width = 9, height = 9, background = [0.25, 0.5, 1] }
        camera = { position = [0, -100, 16], look_at = [0, 0, 16], ortho_width = 90 }
        [[simulator]]
        name = "slab"
        cache = "slab_####.ovr"
        params = { smoketransp = 0.1, rendstep = 10, jitter = false }
    )",
                                          "slab.exr", {"--frame", "2", "--set", "slab.smoketransp=0.9"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, dir.file("slab.exr") + "\n");
    EXPECT_THAT(result.err, HasSubstr("no [[light]]")) << "nothing lights the slab, which is what it measures";
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;

    const Picture picture = readExr(dir.file("slab.exr"));
    const float transmittance = std::pow(0.9f, 16.0f);
    EXPECT_NEAR(picture.center().alpha, 1 - transmittance, 0.004f);
    // The unlit smoke is black and the background's blue is 1, so blue at the center is just the
    // share that gets through.
    EXPECT_NEAR(picture.center().color.b, transmittance, 0.004f);
    // A pixel is 90 / 9 = 10 units wide, so the corner lies well outside the slab and must show
    // the background exactly, with no coverage.
    EXPECT_EQ(picture.at(0, 0).color, KUtils::Color(0.25f, 0.5f, 1.0f));
    EXPECT_EQ(picture.at(0, 0).alpha, 0.0f);
}

TEST_F(CindraRender, WritesPngInSrgb)
{
    // The three channels test three parts of the conversion: 0.214 is middle grey on the sRGB
    // curve, 0.001 lies on its straight start, where 0.001 * 12.92 * 255 = 3.3 gives 3, and 7 is
    // cut off at white.
    ASSERT_EQ(runScene("image.background = [0.214, 0.001, 7]\ncamera.position = [0, -1, 0]", "sky.png").status, 0);
    int width, height, channels;
    // The last argument asks for three channels whatever the file holds, so the first pixel is
    // three bytes. Null means that the file could not be decoded.
    stbi_uc* rgb = stbi_load(dir.file("sky.png").c_str(), &width, &height, &channels, 3);
    ASSERT_TRUE(rgb);
    EXPECT_THAT(std::span(rgb, 3), testing::ElementsAre(127, 3, 255));
    stbi_image_free(rgb);
}

TEST_F(CindraRender, GivesTheSameBytesOnAnyNumberOfThreadsAndOneFileForEachElement)
{
    const std::string scene = kPuff + "[[element]]\ntype = 'lighting'\n";
    ASSERT_EQ(runScene(scene, "one.exr", {"--threads", "1"}).status, 0);
    ASSERT_EQ(runScene(scene, "five.exr", {"--threads", "5"}).status, 0);
    // Compared inside EXPECT_TRUE, so that a failure does not print the bytes of both pictures.
    EXPECT_TRUE(readFile(dir.file("one.exr")) == readFile(dir.file("five.exr")));
    // An element goes to a file of its own, with its name put before the extension of the output.
    EXPECT_GT(readExr(dir.file("five.lighting.exr")).center().color.sum(), 0.0f);
}

TEST_F(CindraRender, FramesAndLightsACacheGivenAlone)
{
    // Without a scene file the volume goes by the name "cache" in --set. Its fire is switched off
    // with earg=0, so the color checked below can come only from a light that the program adds.
    const ProcessResult result = run({dir.file("puff_0000.ovr"), "-o", dir.file("puff.exr"), "--set", "image.width=32",
                                      "--set", "image.height=24", "--set", "cache.earg=0"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Picture picture = readExr(dir.file("puff.exr"));
    EXPECT_GT(picture.center().alpha, 0.8f);
    EXPECT_GT(picture.center().color.r, 0.1f);
    // The middle of the top row is empty: the camera leaves a margin around the volume.
    EXPECT_EQ(picture.at(16, 0).alpha, 0.0f);
}

TEST_F(CindraRender, SaysWhatACacheGivenAloneHoldsWhenNoneOfItCanBeRendered)
{
    // A frame with particles but no grid cells. A cache given alone is shown as a volume, so here
    // nothing is left to render and the program fails instead of writing an empty picture.
    CacheWriter::Frame spray({0, 0, 0});
    spray.addParticles("Spray", {{2, 2, 2}});
    writeCache("spray_0000.ovr", spray);
    const ProcessResult result = run({dir.file("spray_0000.ovr"), "-o", dir.file("spray.png")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("spray_0000.ovr: holds no grid that can be rendered; it holds no float or vector "
                                      "grid\n"));
}

TEST_F(CindraRender, ShowsTheLibrarysWarnings)
{
    CacheWriter::Frame still = makePuff();
    // Keeps the first grid, the smoke, and drops the velocity that motion blur needs. The frame
    // takes the place of the fixture's.
    still.grids.resize(1);
    writeCache("puff_0000.ovr", still);
    const ProcessResult result = runScene(kPuff, "out.png", {"--set", "image.motion_blur=true"});
    EXPECT_EQ(result.status, 0);
    // The library's text is checked at its start, middle and end, which together with the single
    // newline shows that it comes through whole and without trailing traces.
    EXPECT_THAT(result.err, testing::StartsWith("[WARNING] puff: There is no Grid Velocity channel in the cache"));
    EXPECT_THAT(result.err, HasSubstr("for this frame! Please enable Grid Velocity export")) << "one line";
    EXPECT_THAT(result.err, testing::EndsWith("simulate again before rendering.\n")) << "traces are no part of it";
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
}

TEST_F(CindraRender, ShowsAWarningWhoseSentenceGoesOnAfterACommaWhole)
{
    // Steps of a hundredth of a cell along a rod of 1100 cells are more transparent hits than a ray may have.
    CacheWriter::Frame rod({1100, 2, 2});
    rod.standOnOrigin(0.01f);
    // Constant smoke leaves no stretch of the rod empty, so the steps add up to hits along its
    // whole length.
    rod.addGrid(GridChannels::ChSmoke, [](int, int, int) { return 1.0f; });
    writeCache("rod_0000.ovr", rod);
    const ProcessResult result = runScene(kStage + "[[simulator]]\nname = 'rod'\ncache = 'rod_####.ovr'\n", "out.png",
                                          {"--set", "rod.rendMode=1", "--set", "rod.rendstep=1"});
    EXPECT_EQ(result.status, 0);
    // The expected text runs across the comma, where a message cut at its first clause would end.
    EXPECT_THAT(result.err, HasSubstr("[WARNING] rod: To get better results with Volumetric Geometry mode rendering, "
                                      "you may need to increase the Max transparency levels of Krael to about"))
        << result.err;
}

TEST_F(CindraRender, WarnsOfAVolumeThatItsCacheLeavesWithNothingToShow)
{
    // One cache has colors but nothing that makes them visible, the other has the right channels
    // filled with zeros. Both leave a default simulator with nothing to show, and the warning has
    // to tell the two apart.
    CacheWriter::Frame colour({8, 8, 8}), zeros({8, 8, 8});
    for (const GridChannels::Enum channel : {GridChannels::ChRed, GridChannels::ChGreen, GridChannels::ChBlue})
        colour.addGrid(channel, [](int, int, int) { return 0.5f; });
    for (const GridChannels::Enum channel : {GridChannels::ChT, GridChannels::ChSmoke})
        zeros.addGrid(channel, [](int, int, int) { return 0.0f; });
    writeCache("colour_0000.ovr", colour);
    writeCache("zeros_0000.ovr", zeros);
    const auto scene = [](const char* cache, const char* params) {
        return kStage + "[[simulator]]\ncache = '" + cache + "'\nparams = { " + params + " }\n";
    };

    // Some scenes appear twice, each time with another part of the same warning. The folder's path
    // stands between the parts, so no single substring could cover both.
    const struct {
        std::string scene;
        std::string warning; ///< Empty for none.
    } cases[] = {
        {scene("colour_####.ovr", ""), "its opacity comes from smoke (targ 0), its fire from temperature or liquid "
                                       "(earg 1); "},
        {scene("colour_####.ovr", "earg = 0"), "colour_0000.ovr holds colour (vector)"},
        {scene("zeros_####.ovr", "earg = 0"), "simulator adds nothing to the picture: its opacity comes from smoke "
                                              "(targ 0); "},
        {scene("zeros_####.ovr", "earg = 0"), "zeros_0000.ovr holds temperature or liquid (float) and smoke (float), "
                                              "both empty"},
        {scene("puff_####.ovr", "targ = 10, earg = 10"), "its opacity comes from fuel (targ 10), its fire from fuel"},
        {scene("zeros_####.ovr", "rendMode = 3"), "its surface comes from smoke (sarg 2)"},
        {scene("colour_####.ovr", "earg = 5, fire_opacity_mode = 1"), ""},
        {scene("colour_####.ovr", "earg = 5"), "which shows only where there is smoke (fire_opacity_mode 0)"},
        {scene("puff_####.ovr", "earg = 10"),
         "simulator: its fire comes from fuel (earg 10), which the cache lacks or holds empty; "},
        {scene("puff_####.ovr", "earg = 10"),
         "puff_0000.ovr holds temperature or liquid (float), smoke (float) and velocity (vector)"},
        {scene("puff_####.ovr", "earg = 1"), ""},
        {scene("colour_####.ovr", "targ = 4"), ""}, // A texture, which the cache does not judge.
    };
    for (const auto& [toml, warning] : cases) {
        const ProcessResult result = runScene(toml, "out.png");
        EXPECT_EQ(result.status, 0) << result.err;
        // No warning means that standard error is empty, not merely that this warning is missing.
        if (warning.empty())
            EXPECT_EQ(result.err, "") << toml;
        else
            EXPECT_THAT(result.err,
                        testing::AllOf(testing::StartsWith("[WARNING] "), HasSubstr(warning), testing::EndsWith("\n")))
                << toml;
        EXPECT_LE(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
}

// Compares standard error as a whole, so these cases also settle how often a warning comes, in
// which order, and that no other joins it.
TEST_F(CindraRender, WarnsOnceOfASceneThatNothingLightsAndOfParticlesThatTheCacheLacks)
{
    // The spray cache has one system with a particle and one without any, so that a particle
    // shader can be pointed at either.
    CacheWriter::Frame spray = makePuff(8), smoke = makePuff(8);
    spray.addParticles("Spray", {{2, 2, 2}});
    spray.addParticles("Empty", {});
    writeCache("spray_0000.ovr", spray);
    smoke.grids.resize(1); // Without the temperature, from which a simulator takes its fire by default.
    writeCache("smoke_0000.ovr", smoke);
    // A scene with a camera but no light. The argument is put inside the image table, so it has to
    // begin with a comma.
    const auto dark = [](const std::string& image) {
        return "image = { width = 8, height = 6" + image + " }\ncamera = { position = [6, -44, 16] }\n";
    };
    const std::string unlit = "[WARNING] the scene has no [[light]] and nothing in it glows, so all but the "
                              "background renders black\n";
    const std::string noParticles = "[WARNING] foam: adds nothing to the picture: its particle systems hold no "
                                    "particles at this frame\n";
    // A surface that does not glow. It renders black unless light reaches it: with one bounce a
    // grey background is enough, while without that background the warning has to come.
    const std::string box = "[[mesh]]\nbox = [[0, 0, 0], [1, 1, 1]]\n";

    const struct {
        std::string scene;
        std::string warnings;
    } cases[] = {
        {dark("") + "[[simulator]]\ncache = 'smoke_####.ovr'\n", unlit},
        {dark("") + "[[simulator]]\ncache = 'puff_####.ovr'\nparams = { earg = 0 }\n", unlit},
        // The fire of one, from the temperature, lights them both.
        {dark("") + "[[simulator]]\ncache = 'smoke_####.ovr'\n[[simulator]]\nname = 'hot'\ncache = 'puff_####.ovr'\n",
         ""},
        {dark("") + "[[texture]]\nname = 'glow'\n[[simulator]]\ncache = 'smoke_####.ovr'\n"
                    "params = { earg = 4, etxt = 'glow' }\n",
         ""},
        {dark(", gi_bounces = 1, background = 0.5") + box, ""},
        {dark(", gi_bounces = 1") + box, unlit},
        {kStage + "[[particles]]\nname = 'foam'\ncache = 'spray_####.ovr'\nsystems = ['Empty']\n", noParticles},
        {kStage + "[[particles]]\nname = 'foam'\ncache = 'puff_####.ovr'\n", noParticles},
        {kStage + "[[particles]]\nname = 'foam'\ncache = 'spray_####.ovr'\n", ""},
        {dark("") + "[[particles]]\nname = 'foam'\ncache = 'puff_####.ovr'\n", unlit + noParticles},
    };
    for (const auto& [scene, warnings] : cases) {
        const ProcessResult result = runScene(scene, "out.png");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, warnings) << scene;
    }
}

// A name without #### stands for the same file at every frame. That deserves a warning when a
// frame is asked for, and none when no --frame is given.
TEST_F(CindraRender, WarnsThatTheFrameLeavesACacheWithoutAFrameNumberAsItIs)
{
    writeCache("still.ovr", makePuff(8));
    // The other simulator does follow the frame and needs a file for frame 3, or the run would
    // fail before the warning could be judged.
    writeCache("puff_0003.ovr", makePuff());
    const std::string scene = kPuff + "[[simulator]]\nname = 'still'\ncache = 'still.ovr'\n";
    EXPECT_EQ(runScene(scene, "out.png", {"--frame", "3"}).err,
              "[WARNING] --frame 3: still.ovr has no #### for the frame in its name, so every frame shows it\n");
    EXPECT_EQ(runScene(scene, "out.png").err, "");
}

TEST_F(CindraRender, NamesTheGridsThatAMappingMissesAndThoseThatItLeavesUnused)
{
    using Readers::Plain::Grid;
    // A grid of 8 * 8 * 8 = 512 equal values. The soot is all zeros, which shows as empty once a
    // mapping has it loaded.
    const auto filled = [](float value) { return std::vector<float>(8 * 8 * 8, value); };
    writeFile(dir.file("smoke.f3d"),
              Readers::Plain::encode({Grid{"density", {8, 8, 8}, filled(0.5f)}, Grid{"heat", {8, 8, 8}, filled(1.0f)},
                                      Grid{"soot", {8, 8, 8}, filled(0.0f)}}));
    // A mapping is a list of channel number and grid name, such as "2,density;", where 2 is the
    // smoke and 1 the temperature.
    const auto scene = [](const char* mapping) {
        return kStage + "[[simulator]]\nname = 'puff'\ncache = 'smoke.f3d'\nparams = { usrchmap = '" + mapping +
               "' }\n";
    };
    // The file's format states no empty grids: a grid shows as empty once the frame holds its zeros.
    const std::string all = "density (float, unused), heat (float, unused) and soot (float, unused)";

    // A missing name ends the run when the file is given alone, but is a warning in a scene. With
    // only the missing temperature mapped, a second line comes, since nothing is left to show;
    // with density as smoke there is something to show, and one line remains.
    const struct {
        std::string toml; ///< Empty for the file given alone.
        int status;
        int lines;
        std::vector<std::string> parts; ///< Of one line, around the path of the file.
    } cases[] = {
        {"", 1, 1, {"smoke.f3d: usrchmap names \"temperature\", which the file lacks; it holds " + all + "\n"}},
        {scene("1,temperature;"),
         0,
         2,
         {"[WARNING] simulator 'puff': usrchmap names \"temperature\", which ", "smoke.f3d lacks; it holds " + all}},
        {scene("2,density;1,temperature;"),
         0,
         1,
         {"usrchmap names \"temperature\", which ",
          "smoke.f3d lacks; it holds density (float), heat (float, unused) and soot (float, unused)\n"}},
        {scene("2,soot;"),
         0,
         1,
         {"[WARNING] simulator 'puff' adds nothing to the picture: its opacity comes from smoke (targ 0), its fire "
          "from temperature or liquid (earg 1); ",
          "smoke.f3d holds density (float, unused), heat (float, unused) and soot (float, empty)\n"}},
    };
    for (const auto& [toml, status, lines, parts] : cases) {
        // Without a scene the mapping has to come through --set, on the object called "cache".
        const ProcessResult result =
            toml.empty()
                ? run({dir.file("smoke.f3d"), "-o", dir.file("out.png"), "--set", "cache.usrchmap=1,temperature;"})
                : runScene(toml, "out.png");
        EXPECT_EQ(result.status, status) << toml << result.err;
        for (const std::string& part : parts)
            EXPECT_THAT(result.err, HasSubstr(part)) << toml;
        EXPECT_EQ(std::ranges::count(result.err, '\n'), lines) << result.err;
    }
}

// Gives the program one mistake at a time, from misspelled keys to damaged caches, and asks the
// same of each: status 1, one line that names the culprit, and an output file that still has its
// old content.
TEST_F(CindraRender, AnswersAMistakeWithOneLineAndLeavesTheOutputAlone)
{
    const std::string whole = readFile(dir.file("puff_0000.ovr"));
    // Cut off in the middle, as an interrupted copy would be.
    writeFile(dir.file("puff_0001.ovr"), whole.substr(0, whole.size() / 2));
    std::string damaged = whole;
    // Overwrites half of the file, starting an eighth of the way in, so the size stays right and
    // only the content is wrong.
    damaged.replace(whole.size() / 8, whole.size() / 2, whole.size() / 2, '\xff');
    writeFile(dir.file("puff_0002.ovr"), damaged);
    damaged = whole;
    // The damage is confined to the velocity, so it shows only when something reads that channel.
    // The two cases for frame 3 see to this, one through targ=3 and one through motion blur.
    damaged[whole.rfind("\x01\xfc\x01")] = 0; // The marker of the last velocity, which is a constant block.
    writeFile(dir.file("puff_0003.ovr"), damaged);

    // A case that uses kPuff twice appends only the part after kStage, which gives two simulators
    // of the same name without repeating the stage.
    const struct {
        std::string scene;
        std::vector<std::string> arguments;
        std::string expected;
    } mistakes[] = {
        {kPuff + "positon = [0, 0, 0]", {}, "scene.toml:12: simulator.positon: unknown key"},
        {kPuff + "params.rendmode = 1", {}, "scene.toml:12: simulator.params.rendmode: unknown parameter"},
        {kPuff + "params.smoketransp = 'thin'", {}, "simulator.params.smoketransp: must be"},
        {kPuff + "params.gizmo = 'nobody'", {}, "simulator.params.gizmo: no object is called 'nobody'"},
        {kPuff + "ramps.opacity = [[0, 0, 0]]", {}, "simulator.ramps.opacity: must be an array of 2"},
        {kPuff + "= 1", {}, "scene.toml:12: "},
        {"[image]", {}, "scene.toml: the key 'camera' is missing"},
        {kPuff, {"--set", "puff.jitter=2"}, "--set puff.jitter=2: "},
        {kPuff,
         {"--set", "smoke.jitter=1"},
         "no simulator or particle shader is called 'smoke'; NAME is one of 'puff', 'image', 'camera' or 'volumes'"},
        {kPuff, {"--frame", "1"}, "puff_0001.ovr"},
        {kPuff, {"--frame", "2"}, "puff_0002.ovr"},
        {kPuff, {"--frame", "3", "--set", "puff.targ=3"}, "puff_0003.ovr"},
        {kPuff, {"--frame", "3", "--set", "image.motion_blur=true"}, "puff_0003.ovr"},
        {kPuff, {"--frame", "9"}, "puff_0009.ovr: cannot open the cache file: No such file or directory"},
        {kPuff, {"--frame", "nan"}, "--frame: must be a number from"},
        {kPuff + "[[element]]\ntype = 'gi'\n[[element]]\ntype = 'gi'", {}, "another element is called 'gi'"},
        {kPuff + "[[element]]\ntype = 'gi'\nname = ''", {}, "scene.toml:14: element.name: "},
        {kPuff, {"--threads", "none"}, "--threads: none is not a whole number"},
        {kPuff, {"--threads", "0"}, "--threads: must be a whole number from 1 to 1024"},
        {kPuff, {"--frame", "-2e6"}, "--frame: must be a number from -1000000 to 1000000"},
        // Numbers outside the ranges of the parameters' documentation.
        {kPuff + "params.rendstep = -5", {}, "simulator.params.rendstep: must be a whole number of at least 1"},
        {kPuff + "params.gridreduct = 0", {}, "simulator.params.gridreduct: must be a number from 1 to 51200"},
        {kPuff + "params.subdivs = 300", {}, "simulator.params.subdivs: must be a whole number from 0 to 64"},
        {kPuff + "[volumes]\nprob_samples = 70000", {}, "volumes.prob_samples: must be a whole number from 0 to 65536"},
        // An object without a name is called after its kind.
        {kStage + "[[simulator]]\ncache = 'puff_####.ovr'\n",
         {"--set", "simulator.smoketransp=1.7"},
         "--set simulator.smoketransp=1.7: must be a number from 0 to 1"},
        {kPuff + kPuff.substr(kStage.size()), {"--set", "puff.earg=0"}, "several objects are called 'puff'"},
        {kStage + "[[particles]]\ncache = 'spray_####.ovr'\nsystems = ['Mst']\n",
         {},
         "no particle system is called 'Mst'; the file holds 'Foam', 'Spray'"},
    };
    CacheWriter::Frame spray = makePuff(8);
    spray.addParticles("Foam", {{4, 4, 4}});
    spray.addParticles("Spray", {{2, 2, 2}});
    writeCache("spray_0000.ovr", spray);
    // An output from before, which a failed run must neither truncate nor replace.
    writeFile(dir.file("out.png"), "precious");
    for (const auto& [scene, arguments, expected] : mistakes) {
        const ProcessResult result = runScene(scene, "out.png", arguments);
        EXPECT_EQ(result.status, 1) << expected;
        EXPECT_THAT(result.err, HasSubstr(expected));
        EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
        EXPECT_EQ(readFile(dir.file("out.png")), "precious");
    }
    // The seven are four puff frames, the spray cache, scene.toml and out.png. A case that writes
    // another file into the folder has to raise this number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 7) << "a draft was left behind";

    // The folder of the output does not exist, and the program does not make it.
    const ProcessResult unwritable = runScene(kPuff, "nowhere/out.png");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("out.png: cannot be written"));
}

// Replacing a file needs only the right to write to its folder, so a write-protected output could
// be lost without a check of the file itself. One that may be replaced must keep its permissions,
// which a newly made file would not have by itself.
TEST_F(CindraRender, RefusesAWriteProtectedOutputAndKeepsTheModeOfOneThatItReplaces)
{
    namespace fs = std::filesystem;
    const std::string locked = dir.file("locked.png");
    writeFile(locked, "precious");
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const ProcessResult refused = runScene(kPuff, "locked.png");
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add); // So that the folder can be removed.
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("locked.png: cannot be written: Permission denied"));
    EXPECT_EQ(readFile(locked), "precious");

    const std::string shared = dir.file("shared.png");
    writeFile(shared, "old");
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Read back instead of using the values set above, since a file system may not be able to
    // store them all.
    const fs::perms mode = fs::status(shared).permissions();
    ASSERT_EQ(runScene(kPuff, "shared.png").status, 0);
    // Shows that the file really was replaced, without which the check of its mode would prove
    // nothing.
    EXPECT_NE(readFile(shared), "old");
    EXPECT_EQ(fs::status(shared).permissions(), mode);
}

TEST(MakeCaches, AnswersHelpAndAMistakeWithOneLineThatNamesItWithoutWritingAnything)
{
    namespace fs = std::filesystem;
    const TempDir dir;
    const std::string program = (binDir() / "cindra-make-caches").string();
    // A program that took its first argument for the folder would make one called "--help" in the
    // current folder.
    const ProcessResult help = runProcess({program, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("FOLDER"));
    EXPECT_FALSE(fs::exists("--help"));
    // Clears away such a folder after a failure, so that it does not make the next run fail as
    // well.
    fs::remove_all("--help");

    // A plain file in the place of a folder. It serves both as the target itself and as the parent
    // of one that cannot be made.
    writeFile(dir.file("file"), "");
    const struct {
        std::vector<std::string> arguments;
        std::string expected;
    } mistakes[] = {
        {{"--fast", dir.file("caches")}, "cindra-make-caches: --fast: unknown option\n"},
        {{"--fast"}, "cindra-make-caches: --fast: unknown option\n"},
        {{}, "cindra-make-caches: FOLDER is required\n"},
        {{dir.file("caches"), dir.file("more")},
         "cindra-make-caches: " + dir.file("more") + ": only one FOLDER is taken\n"},
        {{dir.file("file")}, "cindra-make-caches: " + dir.file("file") + ": is a file, not a folder\n"},
        {{dir.file("file/caches")}, "cindra-make-caches: " + dir.file("file/caches") + ": cannot be made: "},
    };
    for (const auto& [arguments, expected] : mistakes) {
        std::vector<std::string> command = {program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const ProcessResult result = runProcess(command);
        EXPECT_EQ(result.status, 1) << expected;
        // Only the start is compared, because the line about a folder that cannot be made goes on
        // with the system's reason.
        EXPECT_THAT(result.err, testing::StartsWith(expected));
        EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
    // One case names this folder next to an unknown option and another names it with a second
    // folder, so neither may have made it before the mistake was noticed.
    EXPECT_FALSE(fs::exists(dir.file("caches")));
}

// Builds each example without rendering it, which is enough to have its keys and parameters
// checked.
TEST(Examples, HoldOnlyKnownKeysAndParameters)
{
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(binDir().parent_path() / "example_scenes"))
        if (entry.path().extension() == ".toml") {
            EXPECT_NO_THROW(Cli::Scene(Cli::SceneFile::load(entry.path().string()))) << entry.path();
            ++scenes;
        }
    // Without this the test would pass on a folder that has no scenes at all.
    EXPECT_GT(scenes, 0);
}

} // namespace
