/*
 * The three operators are tested together: registration, version check, input names, shared use of
 * cached frames and the copying of settings. Simulators get frames with known values, probes
 * collect what the operators give out in each step, and the loader counts requests, loads and
 * releases. These counts show that operators and particles share a frame and that it is let go
 * when time moves on.
 */
#include "cache/frame_registry.h"
#include "tests/thinking_particles/operators/operator_fixture.h"

namespace {

using testing::ElementsAre;

using OperatorLibrary = OperatorFixture;

std::string narrow(const WCHAR* text)
{
    return ToCStr(text).data();
}

TEST_F(OperatorLibrary, RegistersItsThreeOperatorsOnce)
{
    ClassDesc2 *birth, *force, *sample;
    library.getTPOperatorsClassDesc(&birth, &force, &sample);
    library.registerTPOperators();
    // Exactly these three in this order; a second registration of any of them would fail here.
    EXPECT_THAT(library.registered(), ElementsAre(birth, force, sample));

    // Scenes know the operators by these.
    EXPECT_EQ(addOperator("Birth").op().ClassID(), (Class_ID{0x752A4041, 0xB72D7B7F}));
    EXPECT_EQ(addOperator("Force").op().ClassID(), (Class_ID{0x155A4C21, 0xB72D7471}));
    EXPECT_EQ(addOperator("Sample").op().ClassID(), (Class_ID{0x75CA4C21, 0xB72D7170}));
    EXPECT_EQ(narrow(force->ClassName()), "CindraFX TP Force");
}

TEST_F(OperatorLibrary, SupportsVersionsFromSixSeven)
{
    // The major number decides first, so 7.0 passes with a minor of 0 and 5.9 fails. Minor numbers
    // compare as integers: 12 is more than 7.
    const std::tuple<int, int, bool> cases[] = {
        {5, 9, false}, {6, 6, false}, {7, 0, true}, {6, 12, true}, {6, 7, true}};
    for (const auto& [major, minor, supported] : cases) {
        TP_GetApplication().version[0] = major;
        TP_GetApplication().version[1] = minor;
        EXPECT_EQ(library.isTPVersionSupported(), supported) << major << "." << minor;
    }
}

TEST_F(OperatorLibrary, InputNamesMatchTheIndicesThatAreRead)
{
    // Joins the names in index order, so an input that is inserted, dropped or moved shows up in a
    // single comparison.
    const auto namesOf = [&](const char* kind, int count) {
        std::string names;
        DynOP& op = addOperator(kind).op();
        for (int index = 0; index < count; ++index)
            names += narrow(op.GetInOutputName(PortSide::Input, index)) + "|";
        return names;
    };
    EXPECT_EQ(namesOf("Birth", 8), "Time|On|Particle|Position|Birth Rate||Lifespan|Lifespan Variation|");
    EXPECT_EQ(namesOf("Force", 6), "On|Time|Particle|Influence|Seed||");
}

TEST_F(OperatorLibrary, ParticlesAreBornInTheSmokeAndCarriedByItsVelocity)
{
    // A puff of smoke in the bottom layer of frame 0, in a wind that rises by 1, 2 and 3 cells a frame.
    std::vector<CacheWriter::Frame> frames;
    for (int number = 0; number < 3; ++number) {
        // The reference holds until the next emplace_back, which may move the frames.
        CacheWriter::Frame& frame = frames.emplace_back(CDRUtils::Vec3i{5, 5, 12});
        frame.addGrid(GridChannels::ChSmoke, [&](int x, int y, int z) {
            // Three cells, x from 1 to 3, and only in frame 0, so later steps give birth to
            // nobody.
            return number == 0 && z == 1 && x > 0 && x < 4 && y == 2 ? 0.5f : 0.0f;
        });
        // Fuel equals the height in cells, which lets the Sample operator report how high each
        // particle was born.
        frame.addGrid(GridChannels::ChFuel, [](int, int, int z) { return float(z); });
        addVelocity(frame, [&](Point3) { return Point3(0, 0, float(number + 1)); });
    }
    INode& simulator = addSimulator(frames);
    OperatorNode& birth = addOperator("Birth", &simulator);
    OperatorNode& sample = addOperator("Sample", &simulator);
    sample.connect(Sample::InPosition, addPositionOf(birth));
    const std::vector<float>& birthHeights = probe<float>(sample, Sample::OutFuel);
    // Added after Birth, and it must still catch particles in the step of their birth: the
    // expected rise of 1 + 2 + 3 = 6 includes frame 0.
    addOperator("Force", &simulator).connect(Force::InParticle, addPass());

    for (int step = 0; step < 3; ++step)
        system.step(kFrame);

    ASSERT_EQ(particles.count(), 3);
    ASSERT_EQ(birthHeights.size(), 3u);
    for (int id = 0; id < 3; ++id) {
        // Born in layer 1, with up to half a cell of jitter.
        EXPECT_NEAR(birthHeights[id], 1, 0.5f);
        EXPECT_NEAR(particles[id].position.z, birthHeights[id] + 6, 1e-4f);
    }
    EXPECT_EQ(loader.counts().requests, 3) << "one load a frame, for all operators and particles";
    library.releaseCachedFrames();
    // The release must also empty the registry that the frames are kept in.
    EXPECT_EQ(getFrameDataArray()->count(), 0);
}

TEST_F(OperatorLibrary, EachSimulatorHasItsOwnFrameAtOneTime)
{
    // Two particles, so each step adds two values per probe and a request per particle would show
    // in the counts.
    particles.add({});
    particles.add({});
    OperatorNode& position = addPositionOf(addPass());
    const auto smokeOf = [&](float smoke) -> const std::vector<float>& {
        // The second frame has 1 more smoke than the first, and the two simulators start at 1 and
        // 5, so a mix-up of frame or simulator gives a wrong number.
        INode& simulator = addSimulator({smokeFrame({2, 2, 2}, smoke), smokeFrame({2, 2, 2}, smoke + 1)});
        OperatorNode& sample = addOperator("Sample", &simulator);
        sample.connect(Sample::InPosition, position);
        return probe<float>(sample, Sample::OutSmoke);
    };
    const std::vector<float>& first = smokeOf(1);
    const std::vector<float>& second = smokeOf(5);

    // Steps sample the time at which they start: ticks 0, 319 and 320. Frame numbers round down,
    // so 319 is still in frame 1.
    system.step(2 * kFrame - 1); // Still frame 1.
    system.step(1);
    system.step(kFrame); // Frame 2 has no file.
    EXPECT_THAT(first, ElementsAre(1, 1, 2, 2, 0, 0));
    EXPECT_THAT(second, ElementsAre(5, 5, 6, 6, 0, 0));
    // Two simulators with three frames each, the missing one included, although two particles ask
    // for it.
    EXPECT_EQ(loader.counts().requests, 6) << "a failure is remembered too";
    // Only the four frames that were loaded have anything to release.
    EXPECT_EQ(loader.counts().releases, 4);
}

TEST_F(OperatorLibrary, StepsWithinOneFrameLoadItOnce)
{
    particles.add({});
    OperatorNode& position = addPositionOf(addPass());
    const auto smokeOf = [&](std::vector<CacheWriter::Frame> frames) -> const std::vector<float>& {
        OperatorNode& sample = addOperator("Sample", &addSimulator(frames));
        sample.connect(Sample::InPosition, position);
        return probe<float>(sample, Sample::OutSmoke);
    };
    const std::vector<float>& moving = smokeOf({smokeFrame({2, 2, 2}, 1), smokeFrame({2, 2, 2}, 2)});
    const std::vector<float>& still = smokeOf({smokeFrame({2, 2, 2}, 5)});

    // Eight quarter frames start at ticks 0 to 280, four in frame 0 and four in frame 1.
    for (int step = 0; step < 8; ++step)
        system.step(kFrame / 4);
    EXPECT_THAT(moving, ElementsAre(1, 1, 1, 1, 2, 2, 2, 2));
    // A simulator with a single frame counts as a still: it applies at frame 1 too, without
    // another request.
    EXPECT_THAT(still, ElementsAre(5, 5, 5, 5, 5, 5, 5, 5));
    EXPECT_EQ(loader.counts().requests, 3);
    // Only frame 0 of the moving simulator has been replaced; the other two frames are still in
    // use.
    EXPECT_EQ(loader.counts().releases, 1);
}

TEST_F(OperatorLibrary, NothingHappensWithoutANodeACacheOrALoader)
{
    CacheWriter::Frame frame = smokeFrame({2, 2, 2}, 0.5f);
    addVelocity(frame, [](Point3) { return Point3(1, 0, 0); });
    INode& simulator = addSimulator({frame});
    auto& object = *static_cast<TestSupport::CacheObject*>(simulator.GetObjectRef());
    OperatorNode& pass = addPass();
    addOperator("Force", &simulator).connect(Force::InParticle, pass);
    OperatorNode& birth = addOperator("Birth", &simulator);
    // Either a birth or a changed velocity counts as an effect. The frames are released after each
    // run, so the next one has to go back to the cache and the loader and cannot live on what an
    // earlier one loaded.
    const auto hasEffect = [&] {
        system.restart();
        particles.add({});
        system.step(kFrame);
        library.releaseCachedFrames();
        return particles.count() > 1 || particles[0].velocity != Point3();
    };

    object.offersCache = false;
    EXPECT_FALSE(hasEffect());
    object.offersCache = true;
    library.setFrameLoader(nullptr);
    EXPECT_FALSE(hasEffect());
    library.setFrameLoader(&loader);
    // Proves that the setup works once everything is in place, so the refusals around it mean
    // something.
    EXPECT_TRUE(hasEffect());
    GetCOREInterface()->DeleteNode(&simulator);
    EXPECT_FALSE(hasEffect());
    // The parameter itself turns down a node whose object is a plain mesh.
    EXPECT_FALSE(set(birth, "node", GetCOREInterface()->CreateObjectNode(new TriObject))) << "no simulator";
}

TEST_F(OperatorLibrary, SettingsSurviveSavingLoadingAndCloning)
{
    // No frames are needed, since only the settings are compared.
    INode& simulator = addSimulator({});
    const std::pair<const char*, const char*> cases[] = {
        {"Birth", "rate_percent"}, {"Force", "influence variation"}, {"Sample", nullptr}};
    for (const auto& [kind, animated] : cases) {
        OperatorNode& original = addOperator(kind, &simulator);
        IParamBlock2& block = original.parameters();
        // Makes the table shorter than in a new operator, so a copy that kept its default length
        // would be noticed.
        block.Delete(BirthParams::kFuel.tableId, 0, 3);
        // While animating, a value set at frame 10 becomes a key. The comparison at frame 5 then
        // falls between keys and fails if only a constant was copied.
        GetCOREInterface()->SetAnimating(true);
        if (animated)
            set(original, animated, 30.0f, 10 * kFrame);
        // Switched off before the copies are made, so nothing later sets keys by accident.
        GetCOREInterface()->SetAnimating(false);

        OperatorNode& loaded = addOperator(kind);
        ASSERT_TRUE(system.load(loaded, system.save(original)));
        for (OperatorNode* const copy : {&loaded, &system.clone(original)}) {
            const IParamBlock2& copied = copy->parameters();
            // The copied block must belong to the new operator, while its node still refers to the
            // same simulator.
            EXPECT_EQ(copied.GetOwner(), &copy->op());
            EXPECT_EQ(copied.GetINode(0), &simulator);
            for (int index = 0; index < block.NumParams(); ++index) {
                const ParamID id = block.GetDesc()->GetParamDefByIndex(index).id;
                EXPECT_EQ(copied.Count(id), block.Count(id)) << kind << id;
                EXPECT_EQ(copied.GetFloat(id, 5 * kFrame), block.GetFloat(id, 5 * kFrame)) << kind << id;
                EXPECT_EQ(copied.GetPoint3(id, 0, 1), block.GetPoint3(id, 0, 1)) << kind << id;
            }
        }
    }
}

} // namespace
