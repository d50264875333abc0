/*
 * Turns simulators' parameters and cached grids into volume shaders and checks what arrives there:
 * limited values, bound channels, ramps, textures, cutters and transforms. Most tests write a
 * small frame with addSimulator, call prepare() and read the VolumeShader it returns; those on
 * motion blur and the progressive sampler go through render() and check inside a RenderProbe
 * callback. A second prepare() for the same time is skipped, so a test that changes a parameter
 * has to move the time on to see the effect. Log counts add up over a whole test.
 */
#include "cache/frame_data.h"
#include "host/mainplugin/procedural_map.h"
#include "krael/settings.h"
#include "max/conversions.h"
#include "max/render_queries.h"
#include "max/render_warnings.h"
#include "max/texture_sampler.h"
#include "tests/support/plugin_fixture.h"

namespace {

using KUtils::Vector;
using MainPlugin::Simulator;
using TestSupport::makeSlab;
using Preparation = TestSupport::PluginTest;

// For cases where the presence of a map decides flags and channels; none of them samples it.
Texmap* anyMap()
{
    return new MainPlugin::ProceduralMap({});
}

/// Shows the test what a map is asked.
struct SpyMap : Texmap {
    void Update(TimeValue t, Interval&) override { updatedFor = t; }
    // The colour carries the shading time in red and a fixed alpha, so the caller can check that
    // both come through.
    AColor EvalColor(ShadeContext& context) override
    {
        points = {context.UVW(1), context.P(), context.PObj(), context.PObjRelBox()};
        return {float(context.CurTime()), 0, 0, 0.5f};
    }

    // Stays at -1 until Update is called, which tells a map that was never updated from one
    // updated at time 0.
    TimeValue updatedFor = -1;
    std::array<Point3, 4> points;
};

TEST_F(Preparation, ConvertsAndLimitsParameters)
{
    // With transpmode left off, the three values are read as transparencies. The shader keeps
    // skiptransp as an opacity, so 0.75 becomes 1 - 0.75 = 0.25, while stoptransp stays a
    // transparency and passes unchanged. A smoketransp of 0 is raised to 1e-12, as its logarithm
    // would otherwise be infinite.
    const VolumeShaderParams& asTransparencies = prepare(addSimulator(makeSlab(2), {{"smoketransp", 0},
                                                                                    {"skiptransp", 0.75},
                                                                                    {"stoptransp", 0.25},
                                                                                    {"rendstep", 0},
                                                                                    {"rendshadstep", -5},
                                                                                    {"gridreduct", 0},
                                                                                    {"subred", 1.5}}))
                                                     .params;
    EXPECT_NEAR(asTransparencies.smoketransp, -27.631f, 1e-3f); // ln 1e-12
    EXPECT_EQ(asTransparencies.skiptransp, 0.25f);
    EXPECT_EQ(asTransparencies.stoptransp, 0.25f);
    // Zero and negative steps both end at the same positive minimum.
    EXPECT_EQ(asTransparencies.rendstep, 0.01f);
    EXPECT_EQ(asTransparencies.rendshadstep, 0.01f);
    EXPECT_FLOAT_EQ(asTransparencies.gridReduction, 100);
    EXPECT_EQ(asTransparencies.subred, 0.999f);
    EXPECT_EQ(asTransparencies.bounces, INT32_MAX);

    // The same three values read as opacities: now stoptransp is the one to be inverted, 1 - 0.75
    // = 0.25, and skiptransp passes unchanged.
    const VolumeShaderParams& asOpacities = prepare(addSimulator(makeSlab(2), {{"transpmode", true},
                                                                               {"smoketransp", 0.75},
                                                                               {"skiptransp", 0.25},
                                                                               {"stoptransp", 0.75},
                                                                               {"fire_opacity_mode", 2},
                                                                               {"self_illum_map_min_pow", 0.5},
                                                                               {"bias", 3}}))
                                                .params;
    EXPECT_NEAR(asOpacities.smoketransp, -1.3863f, 1e-4f); // ln 0.25
    EXPECT_EQ(asOpacities.skiptransp, 0.25f);
    EXPECT_EQ(asOpacities.stoptransp, 0.25f);
    EXPECT_EQ(asOpacities.self_illum_map_min_pow, 0.25f);
    EXPECT_EQ(asOpacities.bias, 0);
}

TEST_F(Preparation, BindsTheChannelsAndRampsThatTheSourcesNeed)
{
    // Every cell of a channel holds the channel's number.
    CacheWriter::Frame frame({2, 2, 2});
    for (const int channel : {1, 2, 7, 8, 9, 10, 23, 24, 25})
        frame.addGrid(GridChannels::Enum(channel), std::vector<float>(8, float(channel)));

    using enum VolumeFlag;
    // Source 4 needs a map. Without one, in the fourth case, emission and diffuse lose their flags
    // and mod_e has no effect, while transparency falls back to channel 2 without a ramp, as it is
    // by default.
    const struct {
        Settings settings;
        VolumeFlags flags;
        // A 0 means that the slot is not valid. It cannot be mistaken for data, as the frame has
        // no channel 0.
        std::array<int, 6> channels; ///< Emission, diffuse, transparency, surface, red, texture u.
        bool opacityRamp;
    } cases[] = {
        {{}, {Emission, Diffuse}, {1, 0, 2, 2, 0, 23}, false},
        {{{"earg", 10}, {"darg", 1}, {"targ", 10}, {"sarg", 1}}, {Emission, Diffuse}, {10, 1, 10, 1, 0, 23}, true},
        {{{"earg", 5}, {"darg", 6}}, {Emission, Diffuse}, {0, 0, 2, 2, 7, 23}, false},
        {{{"earg", 4}, {"darg", 4}, {"targ", 4}, {"mod_e", true}}, {}, {0, 0, 2, 2, 0, 23}, false},
        {{{"fire_opacity_mode", 2}, {"mod_et", 2}, {"darg", 0}}, {}, {0, 0, 2, 2, 0, 23}, false},
        {{{"darg", 4}, {"dtxt", anyMap()}, {"targ", 4}, {"ttxt", anyMap()}, {"etxt", anyMap()}, {"mod_e", true}},
         {Emission, Diffuse, DiffuseFromTexture, TransparencyFromTexture, EmissionModulated},
         {1, 0, 0, 2, 7, 23},
         true},
        // A surface's material gets the grid's coordinates, not the cache's, and the colour channels stay unread.
        {{{"rendMode", 3}, {"sarg", 1}, {"earg", 5}, {"darg", 6}},
         {Emission, Diffuse, Isosurface},
         {0, 0, 0, 1, 0, 0},
         false},
    };
    for (const auto& expected : cases) {
        // The distance from the first case is the index that a failure message then shows.
        SCOPED_TRACE(&expected - cases);
        VolumeShader& volume = prepare(addSimulator(frame, expected.settings));
        // The table says nothing of these three flags, so they are cleared before the rest is
        // compared bit for bit.
        volume.flags.clear({GridSet, MediumAttenuation, Atmospheric});
        EXPECT_EQ(volume.flags.bits(), expected.flags.bits());
        std::array<int, 6> channels{};
        for (size_t i = 0; i < channels.size(); ++i) {
            // The first five entries match slots 0 to 4 in order; the sixth jumps to TextureU.
            const size_t slot = i < 5 ? i : size_t(ChannelSlot::TextureU);
            channels[i] = volume.channelSlots[slot].valid ? int(volume.channelSlots[slot].denseValues()[0]) : 0;
        }
        EXPECT_EQ(channels, expected.channels);
        EXPECT_EQ(volume.opacityRamp != nullptr, expected.opacityRamp);
    }
}

TEST_F(Preparation, RampsSpanTheRangeOfTheirChannel)
{
    CacheWriter::Frame frame = makeSlab(2);
    // Emission reads this channel by default. Its range of 300 to 1300 puts 550 at (550 - 300) /
    // 1000 = 0.25.
    frame.addGrid(GridChannels::ChT, [](int x, int, int) { return x ? 1300.0f : 300.0f; });
    const VolumeShader& volume = prepare(addSimulator(frame, {{"darg", 10}, {"solidbelow", true}, {"surflevel", 4}}));
    EXPECT_NEAR(volume.channelMapping[ChannelSlot::Emission](550), 0.25f, 1e-6f);
    EXPECT_EQ(volume.channelMapping[ChannelSlot::Diffuse](550), 0); // The cache has no fuel.
    EXPECT_EQ(volume.channelMapping[ChannelSlot::Transparency](3), 3);
    // With solidbelow, values are mirrored about surflevel, so what lay below the level ends above
    // it: 2 * 4 - 3 = 5.
    EXPECT_EQ(volume.channelMapping[ChannelSlot::Surface](3), 5);
}

TEST_F(Preparation, TexturesSeeTheSampleInEverySpace)
{
    CacheWriter::Frame frame = makeSlab(4);
    // The scale leads from the object to the grid, so the way back doubles: grid point (0, 1, 4)
    // is (0, 2, 8) on the object.
    frame.gridTransform = KUtils::Transform::scaling(Vector(0.5f));
    auto* used = new SpyMap;
    auto* unused = new SpyMap;
    // A darg of 4 makes diffuse read its map. The emission source keeps its default, so the map in
    // etxt has no reader and must not be updated.
    Simulator& simulator = addSimulator(frame, {{"darg", 4}, {"dtxt", used}, {"etxt", unused}});
    simulator.node().SetNodeTM(0, TransMatrix({100, 0, 0}));

    const VolumeShader& volume = prepare(simulator, 320);
    EXPECT_EQ(used->updatedFor, 320);
    EXPECT_EQ(unused->updatedFor, -1);
    EXPECT_EQ(volume.SampleTexture(TextureSlot::Diffuse, {0.1f, 0.2f, 0.3f}, {0, 1, 4}),
              KUtils::AColor({320, 0, 0}, 0.5f));
    // In order: the coordinates as passed in, the world point with the node's 100 added in x, the
    // object point, and the place in the box from -1 to 1, where 1 of 4 cells gives 2 * 1 / 4 - 1
    // = -0.5.
    EXPECT_EQ(used->points, (std::array<Point3, 4>{{{0.1f, 0.2f, 0.3f}, {100, 2, 8}, {0, 2, 8}, {-1, -0.5f, 1}}}));
    EXPECT_EQ(volume.SampleTexture(TextureSlot::Surface, {}, {}), KUtils::AColor{});
}

TEST(TextureSampler, BlendsTheMapCoordinatesOfAMeshFace)
{
    Mesh mesh;
    mesh.tVerts = {{8, 0, 0}, {0, 8, 0}, {0, 0, 8}};
    mesh.tvFaces = {{{2, 0, 1}}};
    TextureSampler sampler;
    // Once a face is set, these are the weights of its three corners and add up to 1; until then
    // they are returned as they are.
    sampler.uvw = {0.5f, 0.375f, 0.125f};
    sampler.mesh = &mesh;
    EXPECT_EQ(sampler.UVW(1), sampler.uvw);
    sampler.face = 0;
    // The corners are map vertices 2, 0 and 1, so the weights give 0.5 * 8 in z, 0.375 * 8 in x
    // and 0.125 * 8 in y.
    EXPECT_EQ(sampler.UVW(1), Point3(3, 1, 4));
    EXPECT_EQ(sampler.UVW(2), Point3());
}

TEST_F(Preparation, IsSkippedForTheSameTimeAndLeavesNothingOfTheLastFrame)
{
    CacheWriter::write(dir.file("grow_0.ovr"), makeSlab(2));
    CacheWriter::write(dir.file("grow_1.ovr"), makeSlab(8));
    Simulator& simulator = plugin.createSimulator("grow", dir.file("grow_#.ovr"));
    INode* cutter = GetCOREInterface()->CreateObjectNode(new TriObject(MakeBoxMesh({{}, {1, 1, 1}})));
    set(simulator, {{"usegizmo", true}, {"gizmo", cutter}});
    // Later prepare() calls on this simulator fill the same shader, so this reference shows what
    // each of them left behind.
    VolumeShader& volume = prepare(simulator, 0);
    ASSERT_NE(volume.gizmoTree, nullptr);

    set(simulator, {{"usegizmo", false}});
    prepare(simulator, 0);
    // The gizmo is already off, but the skipped call does not act on the parameters, so the old
    // tree stays until the time changes.
    EXPECT_NE(volume.gizmoTree, nullptr);
    EXPECT_EQ(timesLogged("skip prepareRenderData() preparedTime:0 t:0"), 1);

    // As the passes would leave them for the small grid.
    ASSERT_TRUE(volume.transparentCells.resize(8));
    ASSERT_TRUE(volume.motionBlurGrid.allocate({2, 2, 2}));
    ASSERT_TRUE(volume.selfIllumMap.allocate({2, 2, 2}));
    // Frame 1 has 8 * 8 * 8 = 512 cells, so buffers sized for the 8 cells of frame 0 no longer fit
    // and must be dropped.
    prepare(simulator, GetTicksPerFrame());
    EXPECT_EQ(volume.gizmoTree, nullptr);
    EXPECT_EQ(volume.gridSize, CDRUtils::Vec3i(8, 8, 8));
    EXPECT_TRUE(volume.transparentCells.empty());
    EXPECT_FALSE(volume.motionBlurGrid.valid);
    EXPECT_FALSE(volume.selfIllumMap.valid);

    prepare(simulator, 2 * GetTicksPerFrame()); // There is no such file.
    EXPECT_EQ(volume.gridSize, CDRUtils::Vec3i(0, 0, 0));
    EXPECT_FALSE(volume.channelSlots[ChannelSlot::Transparency].valid);
}

TEST_F(Preparation, WarnsOfAnOpenCutterUnlessMutedAndLeavesItOutOfPreviews)
{
    Mesh open = MakeBoxMesh({{}, {1, 1, 1}});
    // Taking one face away leaves edges that belong to a single face, which makes the box open.
    open.faces.Delete(0, 1);
    INode* cutter = GetCOREInterface()->CreateObjectNode(new TriObject(open));
    Simulator& simulator = addSimulator(makeSlab(2), {{"usegizmo", true}, {"gizmo", cutter}});
    prepare(simulator, 0);
    EXPECT_EQ(timesLogged("has open edges"), 1);

    // The mask has one bit for each warning, at the position of its enum value.
    simulator.parameters().setInt("dontshow", 1 << int(RenderWarning::CutterOpenEdges));
    // Muting silences the message alone: the cutter still gets its tree. Times 1 and 2 keep these
    // calls from being skipped as repeats of time 0.
    EXPECT_NE(prepare(simulator, 1).gizmoTree, nullptr);
    EXPECT_EQ(timesLogged("has open edges"), 1);

    simulator.state.set(SimulatorState::Previewing);
    EXPECT_EQ(prepare(simulator, 2).gizmoTree, nullptr);
}

TEST_F(Preparation, SimulatorsThatShareAFrameEachGetTheirOwnUpAxis)
{
    Simulator& zUp = addSimulator(makeSlab(2));
    // Opens the file written for the first simulator, so that both find the same frame.
    Simulator& yUp = plugin.createSimulator("yUp", dir.file("sim1.ovr"));
    set(yUp, {{"ifyz", true}});
    zUp.loadFrame(0);
    yUp.loadFrame(0);
    ASSERT_EQ(zUp.frameLoader.currentFrame, yUp.frameLoader.currentFrame);

    const Vector cell(1, 2, 3);
    EXPECT_EQ(prepare(zUp).getObjectTransform(0) * cell, Vector(1, 2, 3));
    // Y up becomes z up by a quarter turn about x, which takes (x, y, z) to (x, -z, y). It has to
    // live in the simulator's transform, since turning the shared frame would turn zUp as well.
    EXPECT_EQ(prepare(yUp).getObjectTransform(0) * cell, Vector(1, -3, 2));
}

TEST_F(Preparation, MotionBlurPlacesBothShutterEndsAndBindsTheVelocity)
{
    CacheWriter::Frame frame = makeSlab(4);
    for (const auto channel : {GridChannels::ChVelX, GridChannels::ChVelY, GridChannels::ChVelZ})
        frame.addGrid(channel, [=](int x, int, int) { return channel == GridChannels::ChVelY ? float(x) : 0.0f; });
    Simulator& moving = addSimulator(frame, {{"mbmult", 3}});
    moving.node().SetNodeTM(-160, TransMatrix({-8, 0, 0}));
    moving.node().SetNodeTM(160, TransMatrix({8, 0, 0}));
    addSimulator(makeSlab(2));

    // Counted because the checks sit in a callback: if it did not run, none of them could fail.
    int frames = 0;
    (new TestSupport::RenderProbe)->onPrepared = [&] {
        ++frames;
        IVolumeShader3dsMax& shader = *moving.shaders[0];
        const VolumeShader& volume = *shader.getVolumeShader();
        // Half a frame of shutter centred on 0.25 lasts from 0 to 0.5. The node moves 8 units a
        // frame, so a box 4 wide that encloses both ends reaches 4 + 4 = 8 in x.
        EXPECT_EQ(shader.getWorldBBox(), KUtils::Box({0, 0, 0}, {job.motionBlur ? 8.0f : 4.0f, 4, 4}));
        EXPECT_EQ(volume.params.shutterLength, job.motionBlur ? 0.5f : 0);
        EXPECT_EQ(volume.params.shutterOffset, job.motionBlur ? 0.25f : 0);
        // The stored y velocity equals x, and mbmult scales it: 2 * 3 = 6 on a cell, and 1.5 * 3 =
        // 4.5 by interpolation between two.
        EXPECT_EQ(volume.getVelocity({2, 1, 1}).y, job.motionBlur ? 6 : 0);
        EXPECT_EQ(volume.getVelocity({1.5f, 1, 1}).y, job.motionBlur ? 4.5f : 0);
    };
    job.shutterCenter = 0.25f;
    render();
    job.motionBlur = true;
    render();
    EXPECT_EQ(frames, 2);
    // One message in total and one that names sim2, so the simulator with velocity stays silent,
    // and the render without blur adds none.
    EXPECT_EQ(timesLogged("There is no Grid Velocity"), 1);
    EXPECT_EQ(timesLogged("sim2: There is no Grid Velocity"), 1);
}

TEST_F(Preparation, ProbabilisticShadingTurnsFullyVisibleFireOff)
{
    plugin.renderSettings().set("prob_rend", true);
    plugin.renderSettings().set("gamma_mult", 4);
    Simulator& simulator = addSimulator(makeSlab(2), {{"fire_opacity_mode", 1}});
    const VolumeShader& volume = prepare(simulator);
    EXPECT_EQ(volume.params.fire_opacity_mode, FireOpacityMode::SmokeOpacity);
    EXPECT_EQ(timesLogged("sim1: The 'Fully Visible'"), 1);
    // The shader holds the reciprocal of gamma_mult, 1 / 4.
    EXPECT_EQ(volume.params.gammaMultiplier, 0.25f);
    // The switch was set in the plugin's render settings, yet it also reads as on through the
    // simulator's own parameters.
    EXPECT_TRUE(simulator.parameters().isOn("prob_rend"));
}

TEST_F(Preparation, TheProgressiveSamplerSwitchesTheLightCacheOffEvenQuietly)
{
    Simulator& simulator = addSimulator(makeSlab(16), {{"lightcache", true}, {"rendMode", 1}});
    // Lower than the 277 levels worked out for this grid, which brings the warning checked at the
    // end.
    job.maxTransparencyLevels = 50;
    (new TestSupport::RenderProbe)->onPrepared = [&] {
        // The sampler changes inside the callback, so the call below is the one that meets it.
        const_cast<KUtils::RenderSettings&>(*getRendererSettings()).imageSampler =
            KUtils::ImageSamplerKind::Progressive;
        // The true holds the message back, but the light cache must still go: clearing the flag
        // may not depend on whether the warning is shown.
        simulator.shaders[0]->showRenderStartWarnings(simulator, true);
        EXPECT_FALSE(simulator.shaders[0]->getVolumeShader()->flags.has(VolumeFlag::LightCache));
    };
    render();
    EXPECT_EQ(timesLogged("Progressive"), 0);
    EXPECT_EQ(timesLogged("Max transparency levels of Krael to about 277."), 1); // 16 * sqrt(3) / 0.1
}

} // namespace
