// What each render mode makes of a cache file, from the simulator's parameters to the pixel.

#include "host/mainplugin/procedural_map.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/render.h"

#include <optional>

namespace {

using KUtils::RenderElementType;
using KUtils::Vector;
using MainPlugin::Simulator;
using TestSupport::makeSlab;

struct RenderModes : TestSupport::PluginTest {
    // Light that travels with the view ray crosses the same smoke going in and coming out, so
    // optical depth t contributes exp(-2t), which integrates to (1 - T * T) / 2. The slab takes a
    // tenth of the light in each of its 16 cells, so T is 0.9^16, about 0.185, and this is about
    // 0.121.
    static constexpr float kLitFromTheFront = 0.25f * (1 - kSlabTransmittance * kSlabTransmittance) / 2;
    // Light that travels against the view ray crosses the whole slab in total, whatever the depth
    // at which it scatters. Each depth contributes T, and the integral is T times the optical
    // depth -log(T), about 0.078.
    const float kLitFromBehind = -0.25f * kSlabTransmittance * std::log(kSlabTransmittance);

    /// An isosurface of radius 6 around (8, 8, 8).
    Simulator& addBall(const Settings& settings = {})
    {
        CacheWriter::Frame frame({16, 16, 16});
        frame.addGrid(GridChannels::ChSmoke, [](int x, int y, int z) {
            return 20 - (CDRUtils::Vec3i{x, y, z}.toVector() - Vector(8)).length();
        });
        Simulator& ball = addSimulator(frame, settings);
        set(ball, {{"rendMode", 3}, {"surflevel", 14}});
        return ball;
    }

    KUtils::Color element(size_t index) { return TestSupport::render(job).element(index)[0].color; }
};

TEST_F(RenderModes, SmokeScattersTheSameInEveryModeWithAndWithoutTheLightCache)
{
    Simulator& smoke = addSimulator(makeSlab(), {{"simple_color", Color(1, 1, 1)}});
    // Each light has a colour channel of its own, so one render measures both: red enters from the
    // front, green from behind.
    job.lights = {{.direction = {0, 1, 0}, .color = {1, 0, 0}}, {.direction = {0, -1, 0}, .color = {0, 1, 0}}};
    for (const int mode : {0, 1, 2}) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", light cache " << cached);
            set(smoke, {{"rendMode", mode}, {"lightcache", cached}});
            const KUtils::Color color = render().color;
            EXPECT_NEAR(color.r, kLitFromTheFront, 0.03f * kLitFromTheFront);
            EXPECT_NEAR(color.g, kLitFromBehind, 0.03f * kLitFromBehind);
        }
    }
}

TEST_F(RenderModes, RaysThatStopAtOneRandomSampleAverageToTheSameLight)
{
    // Red is scattered and green emitted: by each cell that the ray enters, or by the smoke that stops it.
    Simulator& smoke = addSimulator(makeSlab(), {{"simple_color", Color(1, 1, 1)}, {"pmprimary", true}});
    set(smoke, {{"jitter", true}, {"rendstep", 25}, {"rendshadstep", 50}, {"earg", 2}});
    smoke.ramps().setEmission({{0, {0, 1, 0}}});
    job.lights = {{.direction = {0, 1, 0}, .color = {1, 0, 0}}};
    // A single ray stops at one random depth and is mostly noise. Only the mean of many nears the
    // integral, hence the wider tolerances below.
    job.samples = 1000;
    for (const auto& [mode, fullyVisible] : {std::pair(1, 0), {1, 1}, {2, 0}}) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << fullyVisible << ", " << cached);
            set(smoke, {{"rendMode", mode}, {"fire_opacity_mode", fullyVisible}, {"lightcache", cached}});
            // Fire weighted by opacity adds up to what the slab hides, 1 - 0.185 = 0.815. Fully
            // visible fire adds 1 for each cell, dimmed by the smoke in front, so the same amount
            // is divided by the extinction of one cell, -log(0.9) = 0.105, which gives about 7.73.
            const float fire = (1 - kSlabTransmittance) / (fullyVisible ? -std::log(0.9f) : 1);
            const KUtils::Color color = render().color;
            EXPECT_NEAR(color.r, kLitFromTheFront, 0.1f * kLitFromTheFront);
            EXPECT_NEAR(color.g, fire, 0.06f * fire);
        }
    }
}

TEST_F(RenderModes, TheNormalOfSmokeDrawnAsGeometryPointsToWhereItThins)
{
    CacheWriter::Frame wedge({16, 16, 16});
    wedge.addGrid(GridChannels::ChSmoke, [](int x, int, int) { return float(x) / 8; });
    Simulator& smoke = addSimulator(wedge, {{"rendMode", 1}});
    smoke.node().SetNodeTM(0, RotAngleAxisMatrix({0, 1, 0}, -KUtils::kPi / 2)); // The grid's x points up.
    // The turn moves the grid to x from -16 to 0. At height 8 the ray stays in smoke of density 8
    // / 8 = 1, which hides as much as the slab.
    lookAlongY(-8, 8);
    job.elements = {{RenderElementType::Normals, ""}};
    const KUtils::Color normal = element(0);
    EXPECT_NEAR(normal.r, 0, 0.01f);
    EXPECT_NEAR(normal.g, 0, 0.01f);
    // The smoke thickens upwards, so the normal points straight down. The element holds it
    // weighted by opacity: -(1 - 0.185) = -0.815.
    EXPECT_NEAR(normal.b, kSlabTransmittance - 1, 0.01f);
}

TEST_F(RenderModes, LightSelectsAddUpToThePicture)
{
    Simulator& smoke = addSimulator(makeSlab());
    job.lights = {{.direction = {0, 1, 0}}, {.direction = {1, 0, 0}}};
    job.elements = {{RenderElementType::LightSelect, "front", 0}, {RenderElementType::LightSelect, "side", 1}};
    for (const auto& [mode, probabilistic] : {std::pair(0, false), {0, true}, {1, false}}) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << probabilistic << ", " << cached);
            set(smoke, {{"rendMode", mode}, {"lightcache", cached}});
            plugin.renderSettings().set("prob_rend", probabilistic);
            EXPECT_GT(element(0).g, 0);
            // The values come from separate renders, so the narrow tolerance also requires a
            // probabilistic render to draw the same samples again.
            EXPECT_NEAR(element(0).g + element(1).g, render().color.g, 1e-5f);
        }
    }
}

TEST_F(RenderModes, AProbabilisticRayCoversItsShareToWithinOneOfItsSamples)
{
    addSimulator(makeSlab(), {{"rendMode", 0}});
    const float covered = render().alpha;
    plugin.renderSettings().set("prob_rend", true);
    job.width = job.height = 4; // Each ray places its samples at random, and all of them cross the slab.
    // The second count is cut to 65536, and the tolerance follows the count used: 1 / 16384 is
    // about 6e-5, 1 / 65536 about 1.5e-5.
    for (const auto& [asked, used] : {std::pair(16384, 16384), {1'000'000'000, 65536}}) {
        plugin.renderSettings().set("prob_samples", asked);
        Krender::FrameBuffer frame = TestSupport::render(job);
        for (const Krender::Pixel& pixel : frame.picture())
            EXPECT_NEAR(pixel.alpha, covered, 1.0f / float(used)) << asked;
    }
    EXPECT_EQ(timesLogged("[WARNING] \"prob_samples\" is 1000000000, beyond what a render can finish with; 65536 is "
                          "used instead."),
              1);
}

TEST_F(RenderModes, AMovingNodeCoversARayForItsShareOfTheShutter)
{
    // The slab passes the ray in a quarter of the shutter's time.
    Simulator& smoke = addSimulator(makeSlab(), {{"smoketransp", 0.01}, {"rendstep", 100}});
    // The node moves 64 units in the one frame that the shutter is open, and the slab is 16 wide:
    // 16 / 64 = 0.25. It reaches x = 30 at 14 / 64 of a frame after time 0 and has passed at 30 /
    // 64.
    smoke.node().SetNodeTM(-GetTicksPerFrame(), TransMatrix({-64, 0, 0}));
    smoke.node().SetNodeTM(GetTicksPerFrame(), TransMatrix({64, 0, 0}));
    job.motionBlur = true;
    job.shutterDuration = 1;
    job.samples = 100;
    lookAlongY(30, 8);
    for (const int mode : {0, 1, 2, 3}) {
        set(smoke, {{"rendMode", mode}});
        EXPECT_NEAR(render().alpha, 0.25f, 0.011f) << "mode " << mode;
    }
}

TEST_F(RenderModes, TheCutterClosesTheIsosurfaceWithItsOwnFace)
{
    // Turned about z, the cutter's front face is at 30 degrees to the image.
    INode* cutter = TestSupport::addBox({{-20, 0, -20}, {20, 20, 20}});
    cutter->SetNodeTM(0, RotAngleAxisMatrix({0, 0, 1}, KUtils::kPi / 6) * TransMatrix({8, 8, 8}));
    cutter->SetRenderable(false);
    Simulator& ball = addBall({{"gizmo", cutter}});
    job.lights = {{.direction = {0, 1, 0}}};
    job.elements = {{RenderElementType::Normals, ""}};
    lookAlongY(8.1f, 8.1f);
    EXPECT_NEAR(render().color.g, 0.5f, 0.01f);

    set(ball, {{"usegizmo", true}});
    // Turned by 30 degrees, the face's normal has sin 30 = 0.5 along x and cos 30 = sqrt(0.75)
    // against the view. The ball seen head-on gave 0.5, so the face gives 0.5 * 0.866 = 0.433.
    EXPECT_NEAR(element(0).r, 0.5f, 1e-4f);
    EXPECT_NEAR(render().color.g, 0.5f * std::sqrt(0.75f), 1e-4f);

    // From inside the solid, the ray leaves through the same face.
    job.camera = {{8.1f, 11, 8.1f}, {8.1f, 0, 8.1f}, 40, 0.01f};
    EXPECT_NEAR(std::abs(element(0).r), 0.5f, 1e-4f);
}

TEST_F(RenderModes, ACutterThatCannotBeBuiltAbortsTheRenderWithItsOwnText)
{
    INode* cutter = TestSupport::addBox({{-20, 0, -20}, {20, 20, 20}});
    cutter->SetRenderable(false);
    addBall({{"gizmo", cutter}, {"usegizmo", true}});
    constexpr char kText[] = "MeshTreeMax::Update out of memory";
    // The log keeps growing, so each pass below compares with the counts before it. The prefix
    // separates the messages shown as errors from those where the tree only noted that it ran out.
    const auto shown = [&] { return timesLogged(std::string("[ERROR] ") + kText); };
    const auto ranOut = [&] { return timesLogged(kText) - shown(); };
    const auto blamed = [&] { return timesLogged("Out of memory during volumetric rendering initialization."); };

    int treeShortages = 0, ownText = 0;
    // Each pass lets one more allocation succeed before memory runs out for good, until a render
    // gets by with fewer than n.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocations from " << n << " on fail");
        const int ranOutBefore = ranOut(), shownBefore = shown(), blamedBefore = blamed();
        cutter->GetObjectRef()->NotifyDependents(kForever, kPartAll, RefMessage::Change); // Else it is kept.
        Krender::FrameBuffer frameBuffer(job);
        Krender::RenderMonitor monitor;
        // Armed once the frame buffer and the monitor exist, so that only the render's own
        // allocations count, and disarmed before the checks, which may allocate too.
        std::optional<TestSupport::FailAllocation> failure(std::in_place, n, true);
        status = Krender::render(job, frameBuffer, monitor);
        const bool refused = failure->happened();
        failure.reset();
        if (!refused)
            break;
        if (ranOut() > ranOutBefore) {
            ++treeShortages;
            EXPECT_EQ(status, Krender::RenderStatus::Aborted);
        }
        if (shown() > shownBefore) {
            ++ownText;
            EXPECT_EQ(blamed(), blamedBefore) << "the light cache and self-shadowing are not to blame";
        }
    }
    EXPECT_GT(treeShortages, 0);
    EXPECT_GT(ownText, 0) << "where nothing ran short before the tree";
}

TEST_F(RenderModes, TheIsosurfaceGivesItsMaterialTheHitInEverySpaceMovedInByTheBias)
{
    // The ray meets the ball 12 cells up, where the normal rises by 2/3.
    using Map = MainPlugin::ProceduralMap;
    // The bias counts in units of the map's space and moves the point along the normal, so the
    // height drops by two thirds of it: 0.75 - 0.15 * 2/3 = 0.65 for the texture, 112 - 3 * 2/3 =
    // 110 for the world.
    const struct {
        Map::Space space;
        float size, bias, height;
    } cases[] = {{Map::Space::Texture, 1, 0, 0.75f},
                 {Map::Space::Texture, 1, 0.15f, 0.65f},
                 {Map::Space::Object, 16, 0, 12},
                 {Map::Space::World, 128, 0, 112},
                 {Map::Space::World, 128, 3, 110}};

    Simulator& ball = addBall({{"usebias", true}});
    ball.node().SetNodeTM(0, TransMatrix({0, 0, 100}));
    job.elements = {{RenderElementType::Diffuse, ""}};
    // The node is raised by 100, so world height 112 is 12 in the object and 12 / 16 = 0.75 in the
    // texture.
    lookAlongY(8, 112);
    for (const auto& [space, size, bias, height] : cases) {
        auto* map = new Map({.pattern = Map::Pattern::Gradient, .space = space, .size = size});
        ball.node().SetMtl(Krender::createMaterial({.diffuse = KUtils::kWhite, .diffuseMap = map}));
        set(ball, {{"bias", bias}});
        EXPECT_NEAR(element(0).g, height / size, bias > 0 ? 0.005f : 1e-3f) << "bias " << bias;
    }
}

TEST_F(RenderModes, TheVelocityElementCountsPixelsPerSecondInSmokeAndPerFrameOnASurface)
{
    CacheWriter::Frame frame = makeSlab();
    for (const auto& [channel, cellsPerSecond] :
         {std::pair(GridChannels::ChVelX, 30.0f), {GridChannels::ChVelY, 0.0f}, {GridChannels::ChVelZ, 0.0f}})
        frame.addGrid(channel, [speed = cellsPerSecond](int, int, int) { return speed; });
    // Nearly opaque smoke keeps the result at the slab's front. Deeper cells are farther from the
    // camera and span less than a pixel, at y = 16 only 100 / 116 of one.
    Simulator& smoke = addSimulator(frame, {{"smoketransp", 0.01}});
    job.camera = {{8, -100, 8}, {8, 0, 8}, 0.01f * 180 / KUtils::kPi}; // One pixel spans one cell.
    job.elements = {{RenderElementType::Velocity, ""}};
    for (const int mode : {0, 1, 3}) {
        set(smoke, {{"rendMode", mode}});
        EXPECT_NEAR(element(0).r / (mode == 3 ? 1.0f : 30.0f), 1.0f, 0.02f) << "mode " << mode;
    }
}

} // namespace
