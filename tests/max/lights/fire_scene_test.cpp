// From a burning cache to lit pixels.

#include "tests/support/plugin_fixture.h"

namespace {

using Krender::RenderStatus;

/// A glowing block of 8^3 cells, centred on (15.5, 15.5, 15.5), in thin smoke; far below it a white floor.
struct FireScene : TestSupport::PluginTest {
    // From the block's centre at z = 15.5 down to the floor's top at z = -384.5. It is large
    // beside the 8 cells of the block, so the block lights the floor much like a single point.
    static constexpr float kDistance = 400;

    /// The lights add up to the emission / 64, and their radius is 0.64 of the 8 cells between them.
    static constexpr float kOnTheFloor = 512.0f / 64 * 5.1232f * 5.1232f / (kDistance * kDistance);

    // The members are initialised before this body runs, so the simulator is already added when
    // the floor joins it. Those two make up the node count that brightness() checks.
    FireScene()
    {
        INode* floor = GetCOREInterface()->CreateObjectNode(
            new TriObject(MakeBoxMesh({{-99, -99, -999}, {99, 99, 15.5f - kDistance}})));
        floor->SetMtl(Krender::createMaterial({.diffuse = KUtils::kWhite}));
        job.camera = {{15.5f, -50, 65.5f - kDistance}, {15.5f, 15.5f, 15.5f - kDistance}, 40, 0.01f};
    }

    static CacheWriter::Frame block()
    {
        // Cells 12 to 19 on each axis glow, 8 in a row, and the mean of their indices is (12 + 19)
        // / 2 = 15.5.
        const auto glow = [](int x, int y, int z) {
            return float(std::min({x, y, z}) >= 12 && std::max({x, y, z}) < 20);
        };
        CacheWriter::Frame frame = TestSupport::makeSlab(32);
        for (const auto channel : {GridChannels::ChRed, GridChannels::ChGreen, GridChannels::ChBlue})
            frame.addGrid(channel, glow);
        return frame;
    }

    float brightness()
    {
        const float green = render().color.g;
        EXPECT_EQ(status, RenderStatus::Finished);
        EXPECT_EQ(GetCOREInterface()->NumNodes(), 2) << "the helper light must leave the scene";
        return green;
    }

    // The state that each case starts from. Tests lay single settings over it, and setting it
    // again undoes them, provided that the keys they touch are listed here.
    const Settings burning{{"al_enable", true},
                           {"earg", 5},
                           {"fire_opacity_mode", 1},
                           {"smoketransp", 1},
                           {"gridreduct", 100},
                           {"al_cutoff", 0},
                           {"self_illum_map_min_pow", 0},
                           {"subdivs", 0},
                           {"lightsmult", 1},
                           {"lightsmultself", 1},
                           {"radmult", 1},
                           {"rendMode", 0},
                           {"persistlights", 0},
                           {"selfshadow", 1},
                           {"rendstep", 100}};
    MainPlugin::Simulator& fire = addSimulator(block(), burning);
};

TEST_F(FireScene, TheFloorGetsTheFiresLight)
{
    // The factor is the expected light relative to kOnTheFloor: doubling lightsmult gives 2, while
    // a larger radmult, more subdivs or another rendMode must leave it at 1.
    const struct {
        const char* what;
        Settings settings;
        float factor;
        bool hidden = false;
    } cases[] = {
        {"summed", {}, 1},
        {"sampled", {{"subdivs", 4}}, 1},
        {"as geometry", {{"rendMode", 1}}, 1},
        {"larger lights", {{"radmult", 3}}, 1},
        {"brighter", {{"lightsmult", 2}}, 2},
        {"through the smoke", {{"smoketransp", 0.98}}, 0.733f}, // About 0.98^15.5.
        {"off", {{"al_enable", false}}, 0},
        {"no multipliers", {{"lightsmult", 0}, {"lightsmultself", 0}}, 0},
        {"no radius", {{"radmult", 0}}, 0},
        {"hidden", {}, 0, true},
        {"hidden, persistent", {{"persistlights", 1}, {"smoketransp", 0.98}}, 1, true},
        {"hidden, persistent geometry", {{"persistlights", 1}, {"rendMode", 1}}, 1, true},
    };
    for (const auto& [what, settings, factor, hidden] : cases) {
        set(fire, burning);
        set(fire, settings);
        fire.node().Hide(hidden);
        EXPECT_NEAR(brightness() / kOnTheFloor, factor, 0.015f) << what;
    }
}

// The main plug-in makes the helper light when the render begins, before the renderer begins any of the bridge's
// render objects. Memory refused to the bridge there must still abort that render, and only that one.
TEST_F(FireScene, MemoryRefusedAsTheRenderBeginsAbortsThatRenderOnly)
{
    const float lit = brightness();
    ASSERT_GT(lit, 0.0f);
    int aborted = 0;
    // Refuses the first allocation of RenderBegin, then the second, and so on; the loop ends with
    // the first n that is larger than the number of allocations made.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        bool refused = false;
        {
            const TestSupport::FailAllocation failure(n);
            fire.RenderBegin(0); // The renderer's host calls it again in the render, which then finds it done.
            // Read inside the block: the refusal must be over before the render below, which is
            // given all the memory it asks for.
            refused = failure.happened();
        }
        // Comes before the break, so that the last RenderBegin is followed by its render too.
        const float green = render().color.g;
        if (!refused)
            break;
        if (status == RenderStatus::Aborted)
            ++aborted;
        else
            EXPECT_NEAR(green, lit, lit * 1e-4f) << "a render without all of its lights";
        EXPECT_NEAR(brightness(), lit, lit * 1e-4f) << "the next render";
    }
    EXPECT_GT(aborted, 0);
}

TEST_F(FireScene, LightsComeBackAfterAFrameWithoutThem)
{
    // The render begins with both multipliers at 0 and so without lights. Once it is prepared, the
    // probe restores burning and calls this for the next frame, whose lights must then reach the
    // picture in full.
    const auto prepareNextFrame = [&] {
        prepareRenderData(fire, fire.frameNotes, *fire.shaders[0], GetTicksPerFrame(), true, kPrepareForRender);
    };
    set(fire, {{"lightsmult", 0}, {"lightsmultself", 0}});
    (new TestSupport::RenderProbe)->onPrepared = [&] {
        set(fire, burning);
        prepareNextFrame();
    };
    EXPECT_NEAR(brightness() / kOnTheFloor, 1, 0.015f);
}

TEST_F(FireScene, ThePictureDoesNotDependOnTheNumberOfThreads)
{
    set(fire, {{"smoketransp", 0.9}, {"subdivs", 2}, {"rendstep", 800}, {"rendshadstep", 800}, {"bounces", 1}});
    job.width = job.height = 40;
    job.camera = {{15.5f, -100, 15.5f}, {15.5f, 0, 15.5f}, 40, 48};
    job.giBounces = 1; // Indirect rays take their light from the pooled samplers.
    const auto pictureOn = [&](int threads) {
        job.threads = threads;
        Krender::FrameBuffer frameBuffer(job);
        Krender::RenderMonitor monitor;
        EXPECT_EQ(Krender::render(job, frameBuffer, monitor), RenderStatus::Finished);
        std::vector<float> greens;
        for (const Krender::Pixel& pixel : frameBuffer.picture())
            greens.push_back(pixel.color.g);
        return greens;
    };
    const std::vector<float> alone = pictureOn(1);
    // Row 20, column 10, left of the middle. A lit pixel there rules out that two black pictures
    // are compared.
    EXPECT_GT(alone[20 * 40 + 10], 0) << "smoke beside the flame";
    EXPECT_EQ(pictureOn(4), alone);
}

TEST_F(FireScene, SmokeIsLitByTheMapOrByTheLightsButNotBoth)
{
    lookAlongY(3, 15.5f); // Beside the flame.
    set(fire, {{"smoketransp", 0.98}, {"rendstep", 200}, {"rendshadstep", 200}, {"brdfscatternogi", 1}});
    const float byLights = brightness();
    set(fire, {{"selfshadow", 2}});
    const float byMap = brightness();
    set(fire, {{"lightsmultself", 0}});

    EXPECT_GT(byLights, 0.02f);
    // If the map and the lights both lit the smoke, the second picture would be about twice the
    // first and the ratio near 2.
    EXPECT_NEAR(byMap / byLights, 1, 0.2f);
    // selfshadow is still 2 here, so lightsmultself has to switch off the map's light as well.
    EXPECT_EQ(brightness(), 0);
}

} // namespace
