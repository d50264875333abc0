// Particles from a cache file to the picture, through the loaded bridge.

#include "cache/frame_data.h"
#include "host/mainplugin/particle_shader.h"
#include "krael/core.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_shader_max.h"
#include "maxsdk/core.h"
#include "tests/support/environment.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_progress.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_particles.h"

#include <gmock/gmock.h>

#include <optional>
#include <set>
#include <stdexcept>

namespace {

using namespace TestSupport;
using KUtils::Vector;
using Settings = std::vector<std::string>;

/// Looks along y at the origin, with one unit to a pixel; the light comes from the camera.
const std::string kScene = R"(
image = { width = 15, height = 15, samples = 1 }
camera = { position = [0, -50, 0], look_at = [0, 0, 0], ortho_width = 15 }
light = [{ direction = [0.1, 1, -0.1] }]
particles = [{ name = "p", cache = "p.ovr" }]
)";

// Props that a test switches on by naming them in its settings: the map is the same red for low
// and high, the box covers x from 0 up, and water is the liquid of the particles' own cache. Box
// and water are invisible, so neither adds to the picture by itself.
const std::string kProps = R"(
texture = [{ name = "red", low = [1, 0, 0], high = [1, 0, 0] }]
mesh = [{ name = "right", box = [[0, -20, -20], [20, 20, 20]], visible = false }]
simulator = [{ name = "water", cache = "p.ovr", visible = false, params = { rendMode = 3, sarg = 1 } }]
)";

Settings operator+(Settings a, const Settings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// geommode is written out for both choices, so that a test does not hang on its default. The tests
// use mode 0 for bubbles, 1 for cells, 2 for drops and 3 for points.
Settings inMode(int mode, bool geometry = false)
{
    return {"p.mode=" + std::to_string(mode), geometry ? "p.geommode=1" : "p.geommode=0"};
}

struct ParticleScenes : SceneTest {
    /// Cells of half a unit, from -8 to 8, with liquid below z = 0. The particles are given in world units.
    void writeParticles(ArrayParticles system, const char* name = "Foam")
    {
        CacheWriter::Frame frame({32, 32, 32});
        // Maps world to grid: two cells to a unit and an offset of 16, so -8 becomes 0, 0 becomes
        // 16 and 8 becomes 32.
        frame.gridTransform = {KUtils::Matrix::diagonal(Vector(2.0f)), Vector(16.0f)};
        frame.velocityScale = 2;
        frame.addGrid(GridChannels::ChT, [](int, int, int z) { return z < 16 ? 1.0f : 0.0f; });
        // system is the function's own copy, so the change to grid units does not reach the
        // caller's particles.
        for (Vector& position : system.positions)
            position = frame.gridTransform * position;
        // Sizes are lengths: they take the scale of the grid but not its offset. Velocities are
        // stored as they come, beside the frame's velocityScale of 2.
        for (float& size : system.sizes)
            size *= 2;
        // A system without particles comes first, so that a reader has to get past it to the named
        // one.
        frame.addParticles("Empty", {});
        CacheWriter::ParticleSystem& stored = frame.addParticles(name, system.positions);
        // A channel is stored if the test gave values for it; a list left empty makes a cache
        // without that channel, as the velocity test needs.
        if (!system.sizes.empty())
            stored.add(ParticleChannels::Size, system.sizes);
        if (!system.velocities.empty())
            stored.add(ParticleChannels::Velocity, system.velocities);
        if (!system.ages.empty())
            stored.add(ParticleChannels::Age, system.ages);
        writeCache("p.ovr", frame);
    }

    static ArrayParticles cloud(int count = 300)
    {
        ArrayParticles system = ArrayParticles::cloud(count, 10, 0.8f);
        // Shifts the cloud by half its extent of 10, which centres it on the point the camera
        // looks at.
        for (Vector& position : system.positions)
            position -= Vector(5.0f);
        system.velocities.assign(count, {8, 0, 0});
        return system;
    }

    // Sums the opacity over a block of pixels, both bounds included. With one unit to a pixel,
    // column x has its centre at world x - 7 and row y at world z = 7 - y, so the middle pixel (7,
    // 7) shows the origin.
    static float alphaIn(const Picture& picture, int left, int right, int top, int bottom)
    {
        float sum = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                sum += picture.at(x, y).alpha;
        return sum;
    }
};

TEST_F(ParticleScenes, ARayThroughTheMiddleOfABubbleLosesANinthAtEachSurface)
{
    writeParticles({{{0, 0, 0}}});
    // The light left is 1 - alpha. Each of the two surfaces passes 8/9, which makes 8/9 * 8/9 =
    // 64/81, or about 0.79.
    for (const bool geometry : {false, true})
        EXPECT_NEAR(1 - render(kScene, inMode(0, geometry)).center().alpha, 64.0f / 81, 1e-5f) << geometry;
}

TEST_F(ParticleScenes, ALonePointIsSeen)
{
    writeParticles({{{0, 0, 0}}});
    for (const bool geometry : {false, true})
        EXPECT_NEAR(render(kScene, inMode(3, geometry)).center().alpha, 0.5f, 1e-5f) << geometry;
}

TEST_F(ParticleScenes, ARayThatACutterTakesOutOfACellStillMeetsTheCellsBehind)
{
    // The gap takes the back of the first cell and leaves three surfaces.
    writeParticles({{{0, -3, 0}, {0, 4, 0}}});
    // The box cuts the first cell at its centre, y = -3, and stops at y = 1, before the second.
    // invgizmo keeps what lies outside it. The front of the first cell and both sides of the
    // second remain: (8/9)^3 = 512/729.
    const std::string gap = R"(mesh = [{ name = "gap", box = [[-9, -3, -8], [8, 1, 9]], visible = false }])";
    for (const bool geometry : {false, true}) {
        const Settings cutter{"p.usegizmo=1", "p.gizmo=gap", "p.invgizmo=1"};
        EXPECT_NEAR(1 - render(kScene + gap, inMode(1, geometry) + cutter).center().alpha, 512.0f / 729, 1e-5f)
            << geometry;
    }
}

TEST_F(ParticleScenes, GeometryAtmosphereAndProbabilisticShadingAgreeInEveryMode)
{
    writeParticles(cloud());
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        // A drop is lit at its centre, where its own shadow falls.
        const Settings common{"image.samples=8", "p.scattering=1", "p.fogmult=0.3", "p.bounces=0",
                              mode == 2 ? "image.shadows=0" : "image.shadows=1"};
        const Krender::Pixel expected = render(kScene, common + inMode(mode)).mean();
        EXPECT_GT(expected.alpha, 0.1f);
        EXPECT_GT(expected.color.g, 0.005f);
        for (const Settings& variant : {inMode(mode, true), inMode(mode) + Settings{"volumes.prob_rend=1"},
                                        inMode(mode) + Settings{"p.lightcache=1"}}) {
            const Krender::Pixel actual = render(kScene, common + variant).mean();
            EXPECT_NEAR(actual.alpha, expected.alpha, 0.1f * expected.alpha) << variant.back();
            EXPECT_NEAR(actual.color.g, expected.color.g, 0.2f * expected.color.g) << variant.back();
        }
    }
}

TEST_F(ParticleScenes, MapsCutterLiquidAndMotionTakeEffectInEveryMode)
{
    writeParticles(cloud());
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const auto with = [&](const Settings& settings) { return render(kScene + kProps, inMode(mode) + settings); };

        // The map holds pure red and hlmult removes the highlights, so exactly no green may be
        // left.
        const KUtils::Color red = with({"p.usecolormap=1", "p.colormap=red", "p.hlmult=0"}).mean().color;
        EXPECT_GT(red.r, 0.0f);
        EXPECT_EQ(red.g, 0.0f);

        const Picture cut = with({"p.usegizmo=1", "p.gizmo=right"});
        // Column 7 is left out because the cutter's side at x = 0 runs through its middle.
        EXPECT_EQ(alphaIn(cut, 0, 6, 0, 14), 0.0f);
        EXPECT_GT(alphaIn(cut, 8, 14, 0, 14), 1.0f);

        const Picture dry = with({"p.useliquid=1", "p.liquid=water", "p.subgroup=2"});
        // Rows 10 to 14 lie between z = -2.5 and z = -7.5, well below the liquid's surface at z =
        // 0; rows 7 to 9 around it are not judged.
        EXPECT_EQ(alphaIn(dry, 0, 14, 10, 14), 0.0f);
        EXPECT_GT(alphaIn(dry, 0, 14, 0, 6), 1.0f);

        // Half a frame at 8 units a frame reaches 2 units beyond the cloud, whoever asks for the blur.
        const Settings shutter{"image.samples=8", "image.shutter=0.5", "p.fogres=0.5"};
        // The last column covers x from 6.5 to 7.5, beyond the resting cloud. moblur=2 has to keep
        // it empty although the image asks for blur.
        EXPECT_EQ(alphaIn(with(shutter + Settings{"image.motion_blur=1", "p.moblur=2"}), 14, 14, 0, 14), 0.0f);
        // Either request is enough by itself, the image's or the shader's. The blurred cloud
        // reaches about x = 5 + 2 = 7, into the last column.
        for (const char* blur : {"image.motion_blur=1", "p.moblur=1"})
            EXPECT_GT(alphaIn(with(shutter + Settings{blur}), 14, 14, 0, 14), 0.0f) << blur;
    }
}

TEST_F(ParticleScenes, TheVelocityElementCountsPixelsPerFrameAsGeometryAndAsAtmosphere)
{
    // From 100 units away, a hundredth of a radian makes one unit to a pixel.
    const std::string toml = R"(
        image = { width = 1, height = 1 }
        camera = { position = [0, -100, 0], fov = 0.57296 }
        element = [{ type = "velocity" }]
        particles = [{ name = "p", cache = "p.ovr" }])";
    // A pixel that the particle covers in part holds the velocity weighted by alpha; the division
    // undoes that, so modes of different opacity can be compared.
    const auto pixelsPerFrame = [&](int mode, bool geometry) {
        Cli::Scene scene(sceneFile(toml, inMode(mode, geometry)));
        scene.seek(0);
        Krender::FrameBuffer frame(scene.job());
        Krender::RenderMonitor monitor;
        scene.render(frame, monitor);
        return frame.element(0)[0].color / frame.picture()[0].alpha;
    };

    const std::vector<Vector> positions{{0, 0, 0}, {-5, -5, -5}, {5, 5, 5}}; // Only the first is in view.
    writeParticles({positions, {}, {{3, 0, 2}, {}, {}}});
    for (const int mode : {1, 3})
        for (const bool geometry : {false, true}) {
            const KUtils::Color pixels = pixelsPerFrame(mode, geometry);
            EXPECT_NEAR(pixels.r, 3, 0.01f) << mode << ' ' << geometry;
            // Picture rows count downwards, so a speed of 2 up along z shows as -2 in green, while
            // 3 along x stays 3 in red.
            EXPECT_NEAR(pixels.g, -2, 0.01f) << mode << ' ' << geometry;
        }

    writeParticles({positions}); // A cache without velocities.
    // The comparison is exact. An invisible particle would fail it too, since 0 / 0 gives NaN,
    // which does not equal black.
    for (int mode = 0; mode <= 3; ++mode)
        EXPECT_EQ(pixelsPerFrame(mode, false), KUtils::kBlack) << mode;
}

TEST_F(ParticleScenes, LightingElementsHoldTheLightWithAndWithoutTheColor)
{
    writeParticles({{{0, 0, 0}, {-5, -5, -5}, {5, 5, 5}}}); // Only the first is in view.
    const std::string toml = R"(
        image = { width = 1, height = 1 }
        camera = { position = [0, -100, 0], fov = 0.2 }
        light = [{ direction = [0, 1, 0], shadows = false }]
        element = [{ type = "lighting" }, { type = "total_lighting" }, { type = "raw_lighting" }, { type = "diffuse" }]
        particles = [{ name = "p", cache = "p.ovr", params = { color = 0.5 } }])";
    for (const char* cache : {"p.lightcache=0", "p.lightcache=1"})
        for (const bool geometry : {false, true}) {
            // The faint point is lit as much for its opacity as the other: mist is made of such points. However the
            // light is found, the diffuse element holds the colour and the raw light is without it.
            float litPerAlpha = 0.0f;
            for (const float alpha : {0.6f, 0.005f}) {
                SCOPED_TRACE(testing::Message() << cache << ", geometry " << geometry << ", alpha " << alpha);
                const Settings settings{cache, "p.ptAlpha=" + std::to_string(alpha)};
                Cli::Scene scene(sceneFile(toml, inMode(3, geometry) + settings));
                scene.seek(0);
                Krender::FrameBuffer frame(scene.job());
                Krender::RenderMonitor monitor;
                scene.render(frame, monitor);
                const float lit = frame.picture()[0].color.g;
                EXPECT_GT(lit, 0.01f * alpha);
                // Filled in by the first alpha, 0.6, and kept for 0.005, which must give the same
                // light per opacity. Zero can mark it as unset because the light is expected to be
                // above 0.
                if (litPerAlpha == 0.0f)
                    litPerAlpha = lit / alpha;
                EXPECT_NEAR(lit / alpha, litPerAlpha, 1e-3f * litPerAlpha);
                EXPECT_NEAR(frame.element(0)[0].color.g, lit, 1e-5f);
                EXPECT_NEAR(frame.element(1)[0].color.g, lit, 1e-5f);
                // The colour is 0.5, so light without it is twice as strong, and the diffuse
                // element at alpha 0.6 holds 0.5 * 0.6 = 0.3.
                EXPECT_NEAR(frame.element(2)[0].color.g, lit / 0.5f, 1e-5f);
                EXPECT_NEAR(frame.element(3)[0].color.g, 0.5f * alpha, 1e-5f);
            }
        }
}

TEST_F(ParticleScenes, AnEnvironmentMapStandsInForReflectionsThatAreNotTraced)
{
    writeParticles({{{0, 0, 0}}});
    const Settings mapped{"p.bounces=0", "p.hlmult=0", "p.color=0", "p.useenvmap=1", "p.envmap=red"};
    const KUtils::Color color = render(kScene + kProps, inMode(0) + mapped).center().color;
    // 17/81 is what two surfaces turn back: 1/9 = 9/81 at the first, then a ninth of the remaining
    // 72/81, which is 8/81.
    EXPECT_NEAR(color.r, 17.0f / 81, 0.015f); // The far surface shows a little diffuse light instead.
    EXPECT_EQ(color.g, 0);
}

TEST_F(ParticleScenes, SizesFollowTheAgeAndChooseTheSubgroup)
{
    ArrayParticles pair({{-4, 0, 0}, {4, 0, 0}}, {0.5f, 1.5f});
    pair.ages = {1, 0};
    writeParticles(pair);
    std::string toml = kScene;
    // The last closing brace of kScene ends the particles table, so the entry becomes one more key
    // of p.
    toml.insert(toml.rfind('}'), ", size_by_age = [1, 5]");

    // How many pixels of the middle row each bubble covers.
    const auto widths = [&](const Settings& settings) {
        const Picture picture = render(toml, inMode(0) + settings);
        std::array<int, 2> covered{};
        // The comparison gives 0 or 1 and picks the counter: columns 0 to 7 belong to the bubble
        // at x = -4, the rest to the one at x = 4.
        for (int x = 0; x < picture.width; ++x)
            covered[x > 7] += picture.at(x, 7).alpha > 0;
        return covered;
    };
    EXPECT_EQ(widths({}), (std::array{1, 3}));
    // The particle of age 1 is enlarged 5 times, from 0.5 to 2.5, and covers 5 pixels instead of
    // 1. The one of age 0 is multiplied by 1 and stays at 3.
    EXPECT_EQ(widths({"p.szmul_pa=1"}), (std::array{5, 3}));
    EXPECT_EQ(widths({"p.subgroup=3", "p.szlimit=1"}), (std::array{1, 0}));
    EXPECT_EQ(widths({"p.subgroup=4", "p.szlimit=1"}), (std::array{0, 3}));
}

TEST_F(ParticleScenes, TheLiquidsShadowOnItsParticlesCanBeTurnedOff)
{
    // A point above the liquid, lit from below.
    writeParticles({{{0, 0, 3}, {-5, -5, 1}, {5, 5, 5}}});
    const std::string toml = R"(
        image = { width = 1, height = 1 }
        camera = { position = [0, -100, 3], look_at = [0, 0, 3], fov = 0.2 }
        light = [{ direction = [0.1, 0.1, 1] }]
        simulator = [{ name = "water", cache = "p.ovr", params = { rendMode = 3, sarg = 1 } }]
        particles = [{ name = "p", cache = "p.ovr", params = { useliquid = true, liquid = "water" } }])";
    for (const bool geometry : {false, true}) {
        // The light travels up through the liquid below z = 0 and meets the point at z = 3, so it
        // is wholly in the liquid's shadow until nolqshadows lifts it.
        EXPECT_EQ(render(toml, inMode(3, geometry)).center().color.g, 0) << geometry;
        EXPECT_GT(render(toml, inMode(3, geometry) + Settings{"p.nolqshadows=1"}).center().color.g, 0.01f) << geometry;
    }
}

/// The particles' own cache drawn as a liquid surface that a white texture lifts.
const std::string kDisplacedWater = R"(
        texture = [{ name = "white", low = 1, high = 1 }]
        [[simulator]]
        name = "water"
        cache = "p.ovr"
        params = { rendMode = 3, sarg = 1, surflevel = 0.5, displacement = true, displ2 = "white", displmul = 2 })";

TEST_F(ParticleScenes, ParticlesRideOnTheDisplacedLiquid)
{
    writeParticles({{{0, 0, 0}}, {0.4f}});
    const std::string toml = kScene + kDisplacedWater;
    // Gives the highest row of the middle column that shows something, or 14 if the rows above the
    // last are empty.
    const auto topRow = [](const Picture& picture) {
        int y = 0;
        while (y < 14 && picture.at(7, y).alpha == 0)
            ++y;
        return y;
    };
    const auto riseOf = [&](const Settings& shown) {
        // Rows count downwards, so the resting row minus the displaced one is positive when the
        // surface rises. What shown adds, vertoffs included, is the same in both renders and
        // cancels out.
        return topRow(render(toml, shown + Settings{"water.displacement=0"})) - topRow(render(toml, shown));
    };
    // cntmul=0 takes away the particles and leaves the water alone, whose rise is the measure for
    // the particle's.
    const int ofSurface = riseOf({"p.cntmul=0"});
    EXPECT_GT(ofSurface, 0);
    EXPECT_EQ(riseOf({"p.mode=0", "p.useliquid=1", "p.liquid=water", "p.vertoffs=3"}), ofSurface);
}

TEST_F(ParticleScenes, TheLiquidsSurfaceIsFollowedOnlyWhileTheShadersSwitchForItIsOn)
{
    writeParticles({{{0, 0, 0}}, {0.4f}}, "Mist");
    const std::string toml = kScene + kDisplacedWater;
    // The log file is looked for under SystemDrive, so the variable is turned to the test's own
    // folder while the test runs.
    const ScopedVariable systemDrive("SystemDrive", dir.file("."));
    const auto timesWarned = [&] {
        const std::string log = readFile(dir.file("CindraFX/CindraFX 3ds Max 2016.log"));
        const std::string warning = "Rendering mist/splash in point mode with Liquid Simulator specified";
        int count = 0;
        for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
            ++count;
        return count;
    };

    for (const int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        // The switch as the main plug-in may leave it, with the surface it would follow at hand either way.
        const auto build = [&](const Settings& settings, std::optional<bool> displaces) {
            Cli::Scene scene(sceneFile(toml, inMode(mode) + Settings{"p.useliquid=1", "p.liquid=water"} + settings));
            scene.seek(0);
            Interface& scene3ds = *GetCOREInterface();
            for (int i = 0; i < scene3ds.NumNodes(); ++i)
                scene3ds.GetNode(i)->GetObjectRef()->RenderBegin(0);
            MainPlugin::ParticleShader* found = nullptr;
            // Has no end of its own: the scene must hold a particle shader.
            for (int i = 0; !found; ++i)
                found = MainPlugin::ParticleShader::from(*scene3ds.GetNode(i));
            MainPlugin::ParticleShader& host = *found;
            prepareParticleRenderData(host, 0);
            EXPECT_NE(host.displacement, nullptr);
            // The switch is set between the two steps, after the preparation has chosen a value
            // and before the build reads it. std::nullopt keeps the chosen one.
            host.displaces = displaces.value_or(host.displaces);
            buildPerFrameData(host, 0);

            const ParticleShaderCommon& common = host.shader->getParticleShaderCommon();
            std::vector<Vector> positions(common.getParticleCount());
            EXPECT_TRUE(common.getChannel("positions", positions.data()));
            const auto result = std::pair(positions, common.particles.negativeDisplacements.count());
            for (int i = 0; i < scene3ds.NumNodes(); ++i)
                scene3ds.GetNode(i)->GetObjectRef()->RenderEnd(0);
            return result;
        };
        const auto [resting, noOffsets] = build({"water.displacement=0"}, std::nullopt);
        ASSERT_EQ(resting.size(), 1u);
        EXPECT_EQ(noOffsets, 0);

        const int warnedBefore = timesWarned();
        // The surface has been checked to be at hand, yet with the switch off the positions must
        // equal the resting ones exactly, and no warning may be written.
        EXPECT_EQ(build({}, false), std::pair(resting, 0));
        EXPECT_EQ(timesWarned(), warnedBefore);

        const auto [raised, offsets] = build({}, true);
        EXPECT_GT(raised.at(0).z, resting[0].z);
        // Both modes raise the particle, but a bubble also records an offset while a point records
        // none and causes the warning.
        EXPECT_EQ(offsets, mode == 0 ? 1 : 0);
        EXPECT_EQ(timesWarned(), warnedBefore + (mode == 3 ? 1 : 0));
    }
}

TEST_F(ParticleScenes, BubblesInTheWallOfAGlassAreLeftOut)
{
    writeParticles({{{0, 0, 0}}});
    const std::string toml = kScene + R"(
        mesh = [{ name = "wall", box = [[-4, -3, -5], [5, 3, 5]], refraction = 1, ior = 1, absorption = 0.01 }])";
    for (const bool geometry : {false, true}) {
        const Settings settings = inMode(0, geometry) + Settings{"image.shadows=0", "p.glass=wall"};
        // The bubble sits in the middle of the wall, which reaches from y = -3 to 3. Some green
        // shows first that it can be seen through the wall; with useglass it has to vanish, down
        // to exactly 0.
        EXPECT_GT(render(toml, settings).center().color.g, 0.01f) << geometry;
        EXPECT_EQ(render(toml, settings + Settings{"p.useglass=1"}).center().color.g, 0.0f) << geometry;
    }
}

TEST_F(ParticleScenes, HostileParticlesAndSettingsGiveFinitePicturesAndElements)
{
    ArrayParticles system = cloud(40);
    const float hostile[] = {NAN, INFINITY, -1e38f, 1e30f, 1e15f, 1e-30f};
    // The values go to different particles: positions 0 to 5, sizes 10 to 15, velocities 20 to 25.
    // So one bad channel does not hide another, and the cloud needs at least 26 particles.
    for (size_t i = 0; i < std::size(hostile); ++i) {
        system.positions[i].y = hostile[i];
        system.sizes[10 + i] = hostile[i];
        system.velocities[20 + i].z = hostile[i];
    }
    // Surfaces that reflect nothing or everything, and colours of nothing, leave the shading zeros to divide by. A
    // scene file cannot give a fog cell or a motion step of nothing or less, nor an index of refraction of 0; a host
    // that passes them anyway sets them on the shader itself.
    const struct {
        Settings settings;
        std::vector<std::pair<const char*, double>> fromHost;
    } variants[] = {
        {{"p.cntmul=2.5", "p.optimize=1", "p.lightcache=1"}, {{"mbstep", 0.0}, {"fogres", 0.0}}},
        {{"p.ri=1", "p.ptAlpha=0", "p.fogres=1e-30", "p.geommode=1"}, {}},
        {{"p.ptSize=0", "p.cntmul=0.9"}, {{"ri", 0.0}, {"fogres", -1.0}}},
        {{"volumes.prob_rend=1", "p.ri=1", "p.color=0", "p.bounces=3", "p.minw=0"}, {}},
        {{"volumes.prob_rend=1", "p.ri=1e30", "p.color=0", "p.geommode=1", "p.minw=0"}, {}},
    };
    const std::string withElements = kScene + R"(
        element = [{ type = "lighting" }, { type = "total_lighting" }, { type = "raw_lighting" },
                   { type = "raw_total_lighting" }, { type = "shadow" }, { type = "raw_shadow" },
                   { type = "velocity" }, { type = "diffuse" }])";
    const auto isFinite = [](const Krender::Pixel& pixel) {
        return std::isfinite(pixel.color.r) && std::isfinite(pixel.color.g) && std::isfinite(pixel.color.b) &&
               std::isfinite(pixel.alpha);
    };

    for (const ArrayParticles& particles : {system, ArrayParticles({})}) {
        writeParticles(particles);
        for (int mode = 0; mode <= 4; ++mode)
            for (const auto& [variant, fromHost] : variants) {
                // Names the case by its first two settings, so a variant needs at least two.
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << variant[0] << ' ' << variant[1]);
                Cli::Scene scene(sceneFile(withElements, inMode(mode) + variant + Settings{"image.motion_blur=1"}));
                // Written to the parameters after the scene is loaded and before seek, so that the
                // frame is prepared with them.
                for (const auto& [name, value] : fromHost)
                    scene.particleShader(0).parameters().set(name, value);
                scene.seek(0);
                Krender::FrameBuffer frame(scene.job());
                ErrorMonitor monitor;
                ASSERT_EQ(scene.render(frame, monitor), Krender::RenderStatus::Finished) << monitor.errors;
                EXPECT_TRUE(std::ranges::all_of(frame.picture(), isFinite));
                for (size_t element = 0; element < scene.job().elements.size(); ++element)
                    EXPECT_TRUE(std::ranges::all_of(frame.element(element), isFinite)) << "element " << element;
            }
    }
}

TEST_F(ParticleScenes, SayOnceWhenThereAreMoreBouncesThanCanFinish)
{
    const ScopedVariable systemDrive("SystemDrive", dir.file("."));
    const auto timesCapped = [&] {
        const std::string log = readFile(dir.file("CindraFX/CindraFX 3ds Max 2016.log"));
        const std::string capped =
            "[WARNING] \"bounces\" is 1000000, beyond what a render can finish with; 100 is used instead.";
        int count = 0;
        for (size_t at = log.find(capped); at != std::string::npos; at = log.find(capped, at + 1))
            ++count;
        return count;
    };
    writeParticles({{{0, 0, 0}}});
    for (const int asked : {40, 1'000'000}) {
        const int before = timesCapped();
        // Past the driver, which refuses more than the documentation states.
        Cli::Scene scene(sceneFile(kScene, inMode(0, true)));
        MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(0))->parameters().set("bounces", asked);
        // Two frames with one shader: a warning for each frame would make the count 2.
        for (const double frame : {0.0, 1.0}) {
            scene.seek(frame);
            EXPECT_EQ(renderFrame(scene).status, Krender::RenderStatus::Finished);
        }
        EXPECT_EQ(timesCapped() - before, asked > 100 ? 1 : 0) << asked;
    }
}

TEST_F(ParticleScenes, BouncesBeyondADozenStillTakeARayDeeperIntoAChainOfDrops)
{
    // Eight drops in a row along the ray: sixteen surfaces, each of which costs a bounce to pass. Where the bounces
    // run out the ray ends in the drop it has reached, and each bounce more takes it deeper, where less light comes
    // back.
    ArrayParticles chain({});
    for (int i = 0; i < 8; ++i)
        chain.positions.push_back({0, -7.0f + 2.0f * float(i), 3});
    writeParticles(chain);
    // Starts at infinity so that the first render passes; from then on each must be darker than
    // the one before.
    float shallower = INFINITY;
    for (const int bounces : {12, 13, 20, 40}) {
        const Picture picture =
            render(kScene, inMode(2) + Settings{"p.bounces=" + std::to_string(bounces), "p.minw=0"});
        const float light = picture.at(7, 4).color.g;
        EXPECT_LT(light, shallower) << bounces;
        shallower = light;
    }
}

/// A shader that is built in this module, so that the test can stand in for the user and for the render log.
struct WatchedShader final : ParticleShaderKraelMax {
    using ParticleShaderKraelMax::ParticleShaderKraelMax;

    // Each call counts as one pass, numbered from 1 within a build. The pass equal to
    // cancelledPass begins as if the user had cancelled it; 0 matches none.
    KUtils::ProgressCallback* beginProgress() override
    {
        progress.aborted = ++passes == cancelledPass;
        return &progress;
    }
    void printToRenderLog(const char* text) override { log += text; }
    void updateTransforms() override
    {
        ++transformUpdates;
        ParticleShaderKraelMax::updateTransforms();
    }

    RecordingProgress progress;
    int passes = 0;
    int transformUpdates = 0;
    int cancelledPass = 0;
    std::string log;
};

TEST_F(ParticleScenes, ACancelledOrFailedBuildLeavesNothingAndTheNextOneIsRight)
{
    writeParticles(cloud(60));
    Cli::Scene scene(sceneFile(kScene, {"p.mode=1", "p.cntmul=2", "p.optimize=1", "p.moblur=1"}));
    scene.seek(0);
    MainPlugin::ParticleShader& host = *MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(0));
    WatchedShader shader(&host.node(), nullptr, host);
    host.shader = &shader;
    host.rendering = true;
    // Builds once and checks what must hold after success and failure alike: the reader is gone,
    // the raw particles are freed and GridSet is there exactly when particles are. The counters
    // are cleared first, so they speak of this build.
    const auto build = [&] {
        shader.passes = 0;
        shader.transformUpdates = 0;
        shader.log.clear();
        buildPerFrameData(host, 0);
        EXPECT_EQ(host.currentReader, nullptr);
        EXPECT_EQ(shader.raw.count(), 0);
        const int count = shader.getParticleCount();
        EXPECT_EQ(shader.flags.has(VolumeFlag::GridSet), count > 0);
        return count;
    };
    const auto prepareAndBuild = [&] {
        prepareParticleRenderData(host, 0);
        return build();
    };
    const int expected = prepareAndBuild();
    // More than the 60 of the cache, since cntmul=2 multiplies them. The number of passes is
    // pinned as well, because the loop below cancels each in turn.
    ASSERT_GT(expected, 60);
    ASSERT_EQ(shader.passes, 5);

    for (int pass = 1; pass <= 5; ++pass) {
        scene.plugin().globals().renderAbortState = 0;
        shader.cancelledPass = pass;
        EXPECT_EQ(prepareAndBuild(), 0);
        EXPECT_TRUE(scene.plugin().wasRenderAborted());
        // The tree's pass places the particles before it looks for the abort.
        EXPECT_EQ(shader.transformUpdates, pass == 5 ? 1 : 0) << pass;
        shader.cancelledPass = 0;
        // Here the abort state is not cleared by hand, and the full count must come back all the
        // same.
        EXPECT_EQ(prepareAndBuild(), expected);
    }

    std::set<std::string> messages;
    bool failed = true;
    for (int n = 1; failed; ++n) {
        // Done before memory is refused, so that n counts the allocations of the build alone.
        prepareParticleRenderData(host, 0);
        scene.plugin().globals().renderAbortState = 0;
        const TestSupport::LogCapture log;
        const FailAllocation failure(n);
        const int count = build();
        failed = failure.happened();
        // There is nothing in between: either the build is complete and silent, or it has printed
        // a message and left no particles. An allocation whose refusal it can get over falls under
        // the first.
        ASSERT_EQ(count, shader.log.empty() ? expected : 0) << n;
        messages.insert(shader.log);
        if (!shader.log.empty()) { // Not the text that blames the light cache and self-shadowing.
            EXPECT_THAT(log.text(), testing::HasSubstr("[ERROR] " + shader.log)) << n;
        }
    }
    EXPECT_EQ(messages.size(), 6u); // One for each pass, and none.
    EXPECT_TRUE(messages.contains("Not enough memory to collect the Cindra FX particles! "
                                  "The particles will not be rendered."));
    // shader is destroyed before scene, which was declared earlier, so the host must not hold it
    // any longer by then.
    host.shader = nullptr;
}

TEST_F(ParticleScenes, EachPreparationHoldsOneReferenceToTheLiquid)
{
    writeParticles(cloud(10));
    Cli::Scene scene(sceneFile(kScene + kProps, {"p.useliquid=1", "p.liquid=water"}));
    scene.seek(0);
    Interface& scene3ds = *GetCOREInterface();
    const auto forEachObject = [&](auto visit) {
        for (int i = 0; i < scene3ds.NumNodes(); ++i)
            visit(*scene3ds.GetNode(i)->GetObjectRef());
    };
    forEachObject([](Object& object) { object.RenderBegin(0); });
    MainPlugin::ParticleShader* host = nullptr;
    for (int i = 0; !host; ++i)
        host = MainPlugin::ParticleShader::from(*scene3ds.GetNode(i));
    const ParticleLiquid& liquid = host->shader->getParticleShaderCommon().liquid;

    prepareParticleRenderData(*host, 0);
    ASSERT_TRUE(liquid.volume && liquid.frame);
    const int references = liquid.frame->refCount;
    prepareParticleRenderData(*host, 0);
    // The second preparation takes its own reference, so it has to give back that of the first;
    // otherwise the count would grow by one here.
    EXPECT_EQ(liquid.frame->refCount, references);
    forEachObject([](Object& object) { object.RenderEnd(0); });
}

/// A renderer core that only has settings, so that its render log can be read.
struct LoggingCore final : KUtils::KraelCore {
    // settings leads to the core's own renderSettings, whose progress leads to log, so text
    // printed through the core ends up in log.
    LoggingCore() { settings = &renderSettings; }

    KUtils::GeometryRegistry& getGeometryRegistry() override { throw std::logic_error("No scene"); }
    KUtils::KraelContext* lendContext() override { return nullptr; }
    void returnContext(KUtils::KraelContext&) override {}
    void initRenderInstance(KUtils::KRenderInstance&, INode*) override {}
    int32_t getRemappedLightSelectIndex(int32_t index) const override { return index; }

    RecordingProgress log;
    KUtils::RenderSettings renderSettings{.progress = &log};
};

// The particles lie in world space and form one primitive, which the render object's one instance hands over. A second
// node or copy that asks while that instance is out gets none: a second instance would replace the first, which the
// renderer still holds and which would never be freed, and would hand the same particles over twice.
TEST_F(ParticleScenes, TheRenderObjectGivesOneInstanceAtATimeAndOnlyAsGeometry)
{
    writeParticles(cloud(1));
    for (const bool geometry : {false, true}) {
        SCOPED_TRACE(geometry);
        Cli::Scene scene(sceneFile(kScene, inMode(1, geometry)));
        MainPlugin::ParticleShader& host = *MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(0));
        // Comes before the shader is used and is paired with RenderEnd at the end of the pass,
        // after the instances are given back.
        host.RenderBegin(0);
        KUtils::KRenderObject& object = *host.shader->getRenderObject();
        LoggingCore core;
        KUtils::KRenderInstance* first = object.createRenderInstance(&host.node(), &core, 0);
        EXPECT_EQ(first != nullptr, geometry);
        // Refused in both cases: as geometry because the first instance is still out, as
        // atmosphere because none is given at all.
        EXPECT_EQ(object.createRenderInstance(&host.node(), &core, 1), nullptr);
        if (first) {
            EXPECT_EQ(first->GetINode(), &host.node());
            object.deleteRenderInstance(first);
            KUtils::KRenderInstance* next = object.createRenderInstance(&host.node(), &core, 2);
            EXPECT_NE(next, nullptr) << "the next render gets an instance again";
            object.deleteRenderInstance(next);
        }
        host.RenderEnd(0);
    }
}

TEST_F(ParticleScenes, TheRenderLogPrintsItsTextAsItStands)
{
    writeParticles(cloud(1));
    Cli::Scene scene(sceneFile(kScene));
    MainPlugin::ParticleShader& host = *MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(0));
    LoggingCore core;
    ParticleShaderKraelMax shader(&host.node(), nullptr, host);
    shader.core = &core;
    // The text looks like a format string but has no arguments. If it were used as one, %% would
    // shrink to % and %d would read a value that was not passed.
    shader.printToRenderLog("Fog: 100%% of %d voxels");
    EXPECT_EQ(core.log.printed(), "Fog: 100%% of %d voxels");
}

} // namespace
