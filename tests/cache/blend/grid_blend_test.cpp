/*
 * Checks the blending of two frames held in memory, with expected values worked out by hand. Plain
 * interpolation mixes the same place in both frames; the velocity method reads the first frame at
 * a point shifted along the flow; precise tracing mixes both frames along the path of the flow.
 * Each test fills the sources, blends, and compares the result with a function of the voxel,
 * giving NAN where the grid's edge would disturb the outcome. The remaining tests cover color,
 * missing or wild input, refused transforms and header fields.
 */
#include "tests/cache/blend/blend_fixture.h"

namespace {

class GridBlendTest : public BlendFixture {
protected:
    /// Gives both frames a flow of `voxels` per frame along x.
    void setFlow(float voxels, bool held = false)
    {
        for (CindraFrameData* frame : {&a, &b}) {
            // Divides by the scale because the blend multiplies by it: 2 voxels per frame at scale
            // 0.5 are stored as 4.
            setGrid(*frame, ChVelX, uniform(voxels / frame->velocityScale), held);
            setGrid(*frame, ChVelY, uniform(0), held);
            setGrid(*frame, ChVelZ, uniform(0), held);
        }
    }
};

/// The parameter tells whether the reader library holds the sources' grids.
class GridMethodTest : public GridBlendTest, public testing::WithParamInterface<bool> {
protected:
    const bool held = GetParam();
};

INSTANTIATE_TEST_SUITE_P(DenseAndHeld, GridMethodTest, testing::Bool());

Field blobAt(float center)
{
    // Peaks at 1.1 in the center and falls to a floor of 0.1 three voxels away. One voxel off the
    // center it is about 0.99.
    return [=](int x, int, int) { return 0.1f + std::max(0.0f, 1.0f - KUtils::sqr((float(x) - center) / 3.0f)); };
}

TEST_P(GridMethodTest, InterpolatesOnTheUnionOfShiftedGrids)
{
    const Field inA = [](int x, int y, int z) { return float(1 + x + 10 * y + 100 * z) / 400; };
    const Field inB = [](int x, int y, int z) { return float(2 + z + 7 * x + 3 * y) / 100; };
    a.gridTransform = {KUtils::Matrix::diagonal(Vector(4.0f)), {5, 5, 5}};
    b.gridTransform = {a.gridTransform.m, {3, 6, 5}}; // B starts two voxels further in x, and one earlier in y.
    setGrid(a, ChSmoke, inA, held);
    setGrid(b, ChSmoke, inB, held);

    ASSERT_EQ(blend(0.25f), CacheLoadCode::NewFrame);
    // In x, B's 8 voxels start at 2 and end at 10; in y, A's 5 voxels start at 1 and end at 6. The
    // offset takes the larger of the two in each axis, because a larger offset means an earlier
    // start.
    EXPECT_EQ(blended->resolution, (Vec3i{10, 6, 4}));
    EXPECT_EQ(blended->gridTransform.offset, Vector(5, 6, 5));
    const Field mixed = [&](int x, int y, int z) {
        // Positions are shifted back into each source. Outside its own grid a source counts as 0,
        // and the other's weight is not raised to make up for it.
        return (x < 8 && y >= 1 ? 0.75f * inA(x, y - 1, z) : 0) + (x >= 2 && y < 5 ? 0.25f * inB(x - 2, y, z) : 0);
    };
    expectGrid(*blended, ChSmoke, mixed, 1e-6f);
}

TEST_F(GridBlendTest, TracingKeepsWhatOnlyOneOfTheShiftedGridsHolds)
{
    const Field inA = [](int x, int y, int z) { return float(1 + x + 10 * y + 100 * z) / 400; };
    const Field inB = [](int x, int y, int z) { return float(2 + z + 7 * x + 3 * y) / 100; };
    a.gridTransform = {KUtils::Matrix::diagonal(Vector(4.0f)), {5, 5, 5}};
    b.gridTransform = {a.gridTransform.m, {3, 6, 5}}; // The same shift as in the plain interpolation above.
    setFlow(0);
    setGrid(a, ChSmoke, inA);
    setGrid(b, ChSmoke, inB);

    // In calm air both frames count by their weights; where one grid ends, the other's value stands in full.
    ASSERT_EQ(blend(0.25f, GridBlend::PreciseTracing), CacheLoadCode::NewFrame);
    ASSERT_EQ(blended->resolution, (Vec3i{10, 6, 4}));
    const Field mixed = [&](int x, int y, int z) {
        const bool inBothGrids = x >= 2 && x < 8 && y >= 1 && y < 5;
        const float weightA = inBothGrids ? 0.75f : 1.0f;
        const float weightB = inBothGrids ? 0.25f : 1.0f;
        // Voxel (0, 1, 0) lies in A only and expects all of its 1/400, where plain interpolation
        // gives three quarters of that. Voxel (0, 0, 0) lies in neither grid and expects 0.
        return (x < 8 && y >= 1 ? weightA * inA(x, y - 1, z) : 0) + (x >= 2 && y < 5 ? weightB * inB(x - 2, y, z) : 0);
    };
    expectGrid(*blended, ChSmoke, mixed, 1e-6f);
}

TEST_P(GridMethodTest, VelocityBlendSlidesARamp)
{
    setResolution({12, 3, 3});
    setFlow(2, held);
    setGrid(
        a, ChSmoke, [](int x, int, int) { return float(x); }, held);
    setGrid(
        b, ChSmoke, [](int x, int, int) { return float(x - 2); }, held);

    // B is A's ramp moved on by 2 voxels, so at x = 5 the weight 0.25 gives 4.5. The second round
    // runs with B's smoke wiped, yet must still give x - 1.8: the sources found in the first round
    // have to be used again.
    for (const float w : {0.25f, 0.9f}) {
        ASSERT_EQ(blend(w, GridBlend::Velocity), CacheLoadCode::NewFrame);
        expectGrid(
            *blended, ChSmoke, [&](int x, int, int) { return x >= 3 && x <= 10 ? x - 2 * w : NAN; }, 1e-4f);

        // Only a second search could notice this.
        setGrid(b, ChSmoke, uniform(0), held);
    }
}

TEST_P(GridMethodTest, TracingMovesABlobAndWhatItsSmokeCarries)
{
    setResolution({24, 3, 3});
    setFlow(4, held);
    for (const int channel : {ChSmoke, ChT, ChFuel}) {
        setGrid(a, channel, blobAt(9), held);
        setGrid(b, channel, blobAt(13), held);
    }

    ASSERT_EQ(blend(0.5f, GridBlend::PreciseTracing), CacheLoadCode::NewFrame);
    // Halfway in time the blob has gone from 9 to 11. The path reaches 2 voxels to either side, so
    // the outer 2 voxels at each end would read beyond the grid and are left out.
    for (const int channel : {ChSmoke, ChT, ChFuel})
        expectGrid(
            *blended, channel, [](int x, int y, int z) { return x >= 2 && x < 22 ? blobAt(11)(x, y, z) : NAN; }, 1e-5f);
    // The flow of 4 voxels is stored as 8 at scale 0.5, and mixing equal velocities must not
    // change it.
    expectGrid(*blended, ChVelX, uniform(8), 1e-5f);
    // Neither source was given a speed channel, so the blend has to derive it from the velocity.
    expectGrid(*blended, ChSpeed, uniform(8), 1e-5f);
}

TEST_F(GridBlendTest, TracingTrustsTheAdvectionOriginOverTheVelocity)
{
    setResolution({32, 1, 1});
    setFlow(1);
    setGrid(a, ChSmoke, blobAt(9));
    setGrid(b, ChSmoke, blobAt(13));
    // Origins are fractions of the grid's width: at x = 13 the value is 9/32, which points to
    // voxel 9, the center of A's blob. The flow of 1 voxel would lead to voxel 12 instead, and the
    // two blobs would not meet at 11.
    setGrid(b, ChAdvOriginX, [](int x, int, int) { return float(x - 4) / 32; });
    setGrid(b, ChAdvOriginY, uniform(0));
    setGrid(b, ChAdvOriginZ, uniform(0));

    ASSERT_EQ(blend(0.5f, GridBlend::PreciseTracing), CacheLoadCode::NewFrame);
    expectGrid(
        *blended, ChSmoke, [](int x, int, int) { return x >= 4 && x < 30 ? blobAt(11)(x, 0, 0) : NAN; }, 1e-5f);
}

TEST_F(GridBlendTest, TracingWeighsByTheSquareInAFlowAndPlainlyInCalmAir)
{
    setGrid(a, ChFuel, uniform(0));
    setGrid(b, ChFuel, uniform(1));
    // At weight 0.5, B's share is 0.5 in a flow of 0.4 voxels per frame but 0.5 squared, or 0.25,
    // in a flow of 1. The switch between the two lies somewhere in between.
    for (const auto& [flow, expected] : {std::pair(0.4f, 0.5f), std::pair(1.0f, 0.25f)}) {
        setFlow(flow);
        blend(0.5f, GridBlend::PreciseTracing);
        EXPECT_FLOAT_EQ(valueAt(*blended, ChFuel, {4, 2, 2}), expected);
    }
}

TEST_F(GridBlendTest, ColorFollowsTheSmoke)
{
    setGrid(a, ChSmoke, [](int x, int, int) { return x == 1 ? 3.0f : 0.0f; });
    setGrid(b, ChSmoke, [](int x, int, int) { return x <= 1 ? 1.0f : 0.0f; });
    setGrid(a, ChRed, uniform(0.2f));
    setGrid(b, ChRed, uniform(1.0f));

    blend(0.5f);
    // At x = 0 only B has smoke, so its red of 1 counts alone. At x = 1 the smoke is 3 to 1, which
    // gives (3 * 0.2 + 1 * 1) / 4 = 0.4. Without smoke the color is 0, though both sources have
    // red there.
    expectGrid(
        *blended, ChRed, [](int x, int, int) { return x == 0   ? 1.0f
                                                      : x == 1 ? 0.4f
                                                               : 0.0f; }, 1e-6f);
}

TEST_F(GridBlendTest, FlowMethodsInterpolateWithoutVelocity)
{
    setGrid(a, ChSmoke, uniform(1));
    setGrid(b, ChSmoke, uniform(3));
    for (const GridBlend method : {GridBlend::Velocity, GridBlend::PreciseTracing}) {
        // The code reports the fallback, but the frame is still delivered, with the plain mean of
        // 1 and 3. No search took place, so the buffers must not be marked as valid.
        EXPECT_EQ(blend(0.5f, method), CacheLoadCode::MissingVelocity);
        expectGrid(*blended, ChSmoke, uniform(2), 0);
        EXPECT_FALSE(buffers.valid);
    }
}

TEST_F(GridBlendTest, SurvivesUndeliveredChannelsAndWildVelocities)
{
    // One value for each of the 8 columns in x.
    const float wild[] = {NAN, INFINITY, -INFINITY, 1e30f, -3e9f, 1e-30f, 0, 2};
    setFlow(1);
    setGrid(a, ChVelX, [&](int x, int, int) { return wild[x]; });
    setGrid(a, ChSmoke, blobAt(3));
    setGrid(b, ChSmoke, blobAt(4));
    setGrid(a, ChT, uniform(1));
    b.channelFlags |= bit(ChT); // Listed, like a damaged channel, but without values.
    // The channel stays listed in channelFlags and only its values are gone, which is why the flow
    // methods return NewFrame below and not MissingVelocity.
    b.channels[ChVelY].release();

    for (const GridBlend method : {GridBlend::Interpolate, GridBlend::Velocity, GridBlend::PreciseTracing}) {
        ASSERT_EQ(blend(0.5f, method), CacheLoadCode::NewFrame);
        EXPECT_FALSE(blended->getGridChannel(ChT).valid);
        EXPECT_FALSE(blended->getGridChannel(ChVelY).valid);
        // Accepts -0.01 to 1.11, which is room for whatever mix of the two blobs comes out. Its
        // use is to catch NAN and runaway values.
        expectGrid(*blended, ChSmoke, uniform(0.55f), 0.56f);
    }
}

TEST_F(GridBlendTest, RefusesFramesThatShareNoGrid)
{
    using KUtils::Transform;
    constexpr const char* kScale = "Blending frames with different scale";
    constexpr const char* kMemory = "Out of memory during frame blending - could not allocate grid channel 2";
    const struct {
        Transform ofA;
        const char* message;
    } cases[] = {{Transform::scaling(Vector(1.01f)), kScale},
                 {Transform::scaling({1, 0, 1}), kScale},
                 {Transform::translation({NAN, 0, 0}), kScale},
                 {Transform::translation({0, 1e20f, 0}), kMemory},
                 {Transform::translation(Vector(-1e9f)), kMemory}};

    setGrid(a, ChSmoke, uniform(1));
    setGrid(b, ChSmoke, uniform(1));
    for (const auto& [ofA, message] : cases) {
        a.gridTransform = ofA;
        EXPECT_EQ(blend(0.5f), CacheLoadCode::BlendFailed);
        EXPECT_STREQ(result.message.ptr(), message);
    }
}

TEST_F(GridBlendTest, IgnoresThatASourceWasTurnedToAnotherUpAxis)
{
    const KUtils::Transform original = {KUtils::Matrix::diagonal({2, 3, 4}), {1, 2, 3}};
    a.gridTransform = b.gridTransform = original;
    // Only A is turned, so the transforms now differ, yet the blend must neither fail nor pass the
    // turn on.
    a.swapUpAxis(1);

    ASSERT_EQ(blend(0.5f), CacheLoadCode::NewFrame);
    EXPECT_EQ(blended->gridTransform, original);
    EXPECT_FALSE(blended->upAxisSwapped);
}

TEST_F(GridBlendTest, MixesTheHeaders)
{
    a.frameNumber = 10;
    b.frameNumber = 20;
    a.params.time = 1.0;
    b.params.time = 2.0;
    b.velocityScale = 1.5f;
    a.path = "a.ovr";
    b.path = "b.ovr";
    b.infoString = "of b";
    a.channelFlags = bit(ChSmoke) | bit(ChT);
    b.channelFlags = bit(ChSmoke);
    a.flags.set(FrameFlag::HasOwnTime);
    b.flags.set(FrameFlag::HeaderOnly);
    a.particleBounds = {Vector(0), Vector(4)};
    b.particleBounds = {Vector(4), Vector(12)};

    blend(0.25f, GridBlend::None);
    // A quarter of the way from 10 to 20 is 12.5, which comes out as the whole number 12.
    EXPECT_EQ(blended->frameNumber, 12);
    EXPECT_EQ(blended->params.time, 1.25);
    EXPECT_EQ(blended->velocityScale, 0.75f) << "a quarter of the way from 0.5 to 1.5, so motion blur never vanishes";
    // Only channels listed in both sources stay listed.
    EXPECT_EQ(blended->channelFlags, bit(ChSmoke));
    // HeaderOnly carries over from a single source, while HasOwnTime, set in A alone, does not.
    EXPECT_EQ(blended->flags, FrameFlag::HeaderOnly);
    // The corners are mixed one by one: 0 and 4 give 1, 4 and 12 give 6.
    EXPECT_EQ(blended->particleBounds, (KUtils::Box{Vector(1), Vector(6)}));
    EXPECT_STREQ(blended->path.ptr(), "blend 0.25 of a.ovr + b.ovr");
    // A has no text of its own here, so B's is taken.
    EXPECT_STREQ(blended->infoString.ptr(), "of b");
}

} // namespace
