// The passes as a render starts them, through the main plug-in and the loaded bridge.

#include "max/volume_shader_3dsmax.h"
#include "tests/support/scene_fixture.h"
#include "volume/volume_shader.h"

using namespace TestSupport;

namespace {

using PassesInScenes = SceneTest;

TEST_F(PassesInScenes, AConstantOffsetTextureLooksLikeAMovedSimulator)
{
    writeCache("puff.ovr", makePuff(24));
    // The text ends inside the simulator table, so a test can append further keys of the
    // simulator, such as its position.
    const std::string scene = kStage + R"(
        [[texture]]
        name = "east"
        low = [1, 0, 0]
        high = [1, 0, 0]
        [[simulator]]
        name = "puff"
        cache = "puff.ovr"
        params = { earg = 0, jitter = false, lightcache = false, displ2 = "east", displmul = 1.5 }
    )";
    for (const char* mode : {"puff.rendMode=0", "puff.rendMode=1"}) {
        const Picture plain = render(scene, {mode}), moved = render(scene + "position = [1, 0, 0]", {mode});
        for (const char* kind : {"puff.displ2d=2", "puff.displ2d=3"}) {
            const Picture displaced = render(scene, {mode, kind, "puff.displacement=true"});
            // The error is measured against the difference the move itself makes. A displacement
            // that did nothing would score 1, not 0.2. displmul and the moved position are matched
            // to each other, so change them together.
            EXPECT_LT(largestDifference(displaced, moved), 0.2f * largestDifference(plain, moved)) << mode << kind;
        }
    }
}

TEST_F(PassesInScenes, DisplacementAlongTheNormalSwellsASurface)
{
    writeCache("puff.ovr", makePuff(24));
    const std::string scene = R"(
        image = { width = 48, height = 48, samples = 1 }
        camera = { position = [0, -40, 8], look_at = [0, 0, 8], ortho_width = 16 }
        texture = [{ name = "white", low = 1, high = 1 }]
        [[simulator]]
        name = "puff"
        cache = "puff.ovr"
        params = { rendMode = 3, sarg = 1, surflevel = 900, displ2 = "white", displmul = 1 }
    )";
    // The view is 16 units wide and square, so the disc's area is the mean alpha times 16 squared,
    // and the radius follows from the area. A mean alpha of 0.196 gives a radius of 4.
    const auto radius = [&](const std::vector<std::string>& assignments) {
        return 16 * std::sqrt(render(scene, assignments).mean().alpha / KUtils::kPi);
    };
    for (const char* kind : {"puff.displ2d=0", "puff.displ2d=1"})
        EXPECT_NEAR(radius({kind, "puff.displacement=true"}) - radius({}), 1.0f, 0.25f) << kind;
}

TEST_F(PassesInScenes, TheMotionBlurGridScalesTheBlurByTheShuttersCenter)
{
    // The grid holds mean offsets and is read as a velocity. So it blurs least when the shutter is centred.
    writeCache("puff.ovr", makePuff());
    // Builds the same scene with another shutter and one setting for the grid. The shutter text
    // goes inside the image table, which the next literal closes.
    const auto blurred = [&](const std::string& shutter, const char* grid) {
        return render("image = { width = 32, height = 32, samples = 4, " + shutter + R"( }
            camera = { position = [0, -40, 8], look_at = [0, 0, 8], ortho_width = 20 }
            simulator = [{ name = "puff", cache = "puff.ovr", params = { earg = 0, jitter = false } }])",
                      {grid});
    };
    const Picture still = blurred("motion_blur = false", "puff.mbgrid=false");
    const std::string centered = "motion_blur = true, shutter = 1, shutter_center = 0";
    const float byVelocity = largestDifference(blurred(centered, "puff.mbgrid=false"), still);
    // Offsets before and after the frame cancel around a shutter centered on 0, so the grid holds
    // almost nothing. With the center at 1, as below, they all lie on one side and the blur
    // exceeds that of the plain velocity.
    EXPECT_LT(largestDifference(blurred(centered, "puff.mbgrid=true"), still), 0.3f * byVelocity);
    EXPECT_GT(
        largestDifference(blurred("motion_blur = true, shutter = 1, shutter_center = 1", "puff.mbgrid=true"), still),
        byVelocity);
}

TEST_F(PassesInScenes, TheSelfIlluminationMapLightsTheSmokeHoweverItIsShaded)
{
    writeCache("puff.ovr", makePuff());
    const std::string scene = R"(
        image = { width = 16, height = 16, samples = 1 }
        camera = { position = [0, -40, 8], look_at = [0, 0, 8], ortho_width = 16 }
        [[simulator]]
        name = "puff"
        cache = "puff.ovr"
        ramps.emission = [[0.8, 0, 0, 0], [1, 40, 40, 40]]
        [simulator.params]
        smoketransp = 0.8
        jitter = false
        al_enable = true
        gridreduct = 100
        subdivs = 0
        al_cutoff = 1e9 # Silences every point light, but not the map.
    )";
    // Renders twice, with and without the light the simulator casts on itself, so everything else
    // in the picture cancels out. The list is taken by value because the second render adds to it.
    const auto lightOnSmoke = [&](std::vector<std::string> assignments) {
        const float lit = render(scene, assignments).mean().color.g;
        assignments.push_back("puff.lightsmultself=0");
        return lit - render(scene, assignments).mean().color.g;
    };
    const float expected = lightOnSmoke({});
    // The ratios below mean something only if the map gives a visible amount of light.
    EXPECT_GT(expected, 0.01f);
    // Both render modes, with and without the light cache, have to agree with the default within 5
    // percent.
    for (const char* mode : {"puff.rendMode=0", "puff.rendMode=1"})
        for (const char* cache : {"puff.lightcache=true", "puff.lightcache=false"})
            EXPECT_NEAR(lightOnSmoke({mode, cache}) / expected, 1.0f, 0.05f) << mode << ", " << cache;
    EXPECT_EQ(lightOnSmoke({"puff.selfshadow=1"}), 0.0f);
}

TEST_F(PassesInScenes, ALargeGridIsOptimisedAndLooksTheSame)
{
    // 171 cubed is 5,000,211 cells, enough for the optimisation to run, as the end of the test
    // confirms.
    CacheWriter::Frame frame({171, 171, 171});
    frame.standOnOrigin(16.0f / 171);
    // Fills 110 * 90 * 70 cells in one corner, about 14 percent of the grid, so there is much
    // empty space to skip.
    frame.addGrid(GridChannels::ChSmoke, [](int x, int y, int z) { return x > 60 && y > 80 && z < 70 ? 0.1f : 0.0f; });
    writeCache("block.ovr", frame);
    const std::string toml = kStage + R"(
        [[simulator]]
        name = "block"
        cache = "block.ovr"
        params = { earg = 0, rendMode = 1, lightcache = false, rendstep = 200, rendshadstep = 1000 }
    )";
    // Skipping empty cells must not change a single pixel, hence a difference of exactly 0.
    EXPECT_EQ(largestDifference(render(toml), render(toml, {"block.optvolpass=false"})), 0.0f);

    // The shaders live only as long as the render.
    struct Inspector : Krender::RenderMonitor {
        explicit Inspector(HostSimulator& simulator) : simulator(simulator) {}
        void progress(float) override
        {
            // Looks at the shaders from inside the progress callback, while the render still holds
            // them. One call that finds the map filled is enough.
            for (IVolumeShader3dsMax* shader : simulator.shaders)
                sawMap = sawMap || !shader->getVolumeShader()->transparentCells.empty();
        }
        HostSimulator& simulator;
        bool sawMap = false;
    };
    Cli::Scene scene(sceneFile(toml));
    scene.seek(0);
    Inspector inspector(scene.simulator(0));
    Krender::FrameBuffer frameBuffer(scene.job());
    scene.render(frameBuffer, inspector);
    // Equal pictures alone would also result if the optimisation had not run at all.
    EXPECT_TRUE(inspector.sawMap);
}

} // namespace
