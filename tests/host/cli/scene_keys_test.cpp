/*
 * Renders one pixel per scene and compares it with values worked out by hand. Each scene string
 * joins a shared one-ray prefix to the keys under test, and a cache has to be written before the
 * scene that names it is rendered. The last test renders nothing and reads a parameter of the
 * loaded simulator.
 */
#include "tests/support/scene_fixture.h"

using namespace TestSupport;

namespace {

using SceneKeys = SceneTest;

/// One ray along y through the origin.
const std::string kOneRay = R"(
image = { width = 1, height = 1 }
camera = { position = [0, -100, 0], ortho_width = 0.01 }
)";

TEST_F(SceneKeys, APointLightDecaysOnAMovingMesh)
{
    const std::string scene = kOneRay + R"(
        light = [{ position = [0, -10, 0], decay_radius = 5, color = [1, 2, 4] }]
        mesh = [{ name = "wall", box = [[-9, 0, -9], [9, 1, 9]], color = 1, velocity = [0, 4, 0] }]
    )";
    // The wall's near face is 10 from the light, which leaves (5 / 10)^2 = 25 / 100. At 2.5 it has
    // moved on by 4 * 2.5 = 10, so the distance is 20 and 25 / 400 is left.
    EXPECT_NEAR(render(scene).center().color.b, 4.0f * 25 / 100, 1e-4f);
    EXPECT_NEAR(render(scene, {}, 2.5).center().color.b, 4.0f * 25 / 400, 1e-4f);
}

TEST_F(SceneKeys, RampsGiveTheSmokeItsOpacityAndColor)
{
    CacheWriter::Frame wedge({16, 16, 16});
    wedge.standOnOrigin(1.0f);
    // Smoke is 0 for x below 8, 1 from 8 to 11 and 2 above. With the shift of -1.5 the ray at x =
    // 0 crosses cell 9.
    wedge.addGrid(GridChannels::ChSmoke, [](int x, int, int) { return float(std::clamp(x / 4, 1, 3) - 1); });
    writeCache("wedge.ovr", wedge);

    // The ray runs through smoke of 1, in the middle of the channel's range.
    const Krender::Pixel pixel = render(kOneRay + R"(
        light = [{ direction = [0, 1, 0], shadows = false }]
        [[simulator]]
        cache = "wedge.ovr"
        position = [-1.5, 0, -8]
        params = { targ = 2, darg = 2, noscatter = 0, rendstep = 10, jitter = false }
        ramps.opacity = [[0, 0], [0.4, 0.1], [0.6, 0.1], [1, 0.9]]
        ramps.diffuse = [[0, 1, 0, 1], [1, 0, 0, 1]]
    )")
                                     .center();
    // Smoke 1 of 0 to 2 is ramp position 0.5: opacity 0.1, compounded over 16 cells, and diffuse
    // (0.5, 0, 1).
    const float coverage = 1 - std::pow(0.9f, 16.0f);
    EXPECT_NEAR(pixel.alpha, coverage, 0.004f);
    EXPECT_NEAR(pixel.color.r, 0.25f * 0.5f * coverage, 0.003f);
    EXPECT_EQ(pixel.color.g, 0);
    EXPECT_NEAR(pixel.color.b, 0.25f * coverage, 0.003f);
}

TEST_F(SceneKeys, ACacheOfAnotherProgramHasYUpAloneAndInAScene)
{
    const auto yIsUp = [&](const std::string& cache, const std::string& params, bool alone = false) {
        // The ray's keys must precede [[simulator]], because TOML assigns keys after a table
        // header to that table.
        writeFile(dir.file("scene.toml"), kOneRay + "[[simulator]]\ncache = '" + cache + "'\n" + params);
        Cli::Scene scene(Cli::SceneFile::load(alone ? dir.file(cache) : dir.file("scene.toml")));
        return scene.simulator(0).parameters().isOn("ifyz");
    };
    EXPECT_TRUE(yIsUp("smoke.vdb", "", true));
    EXPECT_TRUE(yIsUp("smoke.vdb", ""));
    EXPECT_TRUE(yIsUp("smoke.f3d", ""));
    EXPECT_FALSE(yIsUp("smoke.vdb", "params.ifyz = false"));
    EXPECT_FALSE(yIsUp("smoke_####.ovr", ""));
    EXPECT_FALSE(yIsUp("smoke.ovr", "", true));
}

} // namespace
