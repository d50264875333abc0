/*
 * Checks how displacement textures move a surface, either by baking the shift into the surface
 * channel or by leaving a field of positions and directions for later use. DisplacedVolume builds
 * a ball of known radius and reports textures only in the slots a test chooses, so expected edges
 * and source points can be worked out by hand. Coarse and medium levels are baked and leave no
 * field, while the fine level leaves one. The last test interrupts and starves the pass to see
 * that no half-made field stays behind.
 */
#include "tests/precompute/watched_volume.h"
#include "tests/support/heap.h"

#include <set>

namespace {

using enum TextureSlot;

/// A ball with displacement textures in the chosen slots.
class DisplacedVolume : public WatchedVolume {
public:
    // The blob's radius is 20/32 of the grid's width and the surface level is 0.5, which it
    // crosses at half that radius: 10 cells from the center for 32 cells. The texture gives the
    // same color everywhere.
    DisplacedVolume(int cells, DisplacementMode mode, std::set<TextureSlot> levels, const Color& color = kWhite)
        : WatchedVolume({cells, cells, cells}), center(float(cells) / 2), levels_(std::move(levels))
    {
        params.displ2d = mode;
        params.surflevel = 0.5f;
        fill(ChannelSlot::Surface, blob(center, float(cells) * 20 / 32));
        texture = [color](auto...) { return color; };
    }

    bool hasTexture(TextureSlot slot) const override { return levels_.contains(slot); }
    const VectorArray& positions() const { return displacementArrays[kDisplacementPositions]; }
    const VectorArray& directions() const { return displacementArrays[kDisplacementDirections]; }
    bool hasNoField() const { return positions().empty() && directions().empty(); }

    const Vector center;

private:
    std::set<TextureSlot> levels_;
};

TEST(Displacement, TheFieldOfABallPointsOutwardsFromItsSurface)
{
    const ScopedThreadPool pool;
    for (const bool fromTexture : {false, true}) {
        DisplacedVolume volume(32, DisplacementMode::AlongSmoothNormal, {FineDisplacement});
        if (fromTexture) {
            // Without its channel, the surface can come from the texture alone. That texture
            // repeats the constructor's blob, with uvw * 32 turning texture coordinates into
            // cells, so both rounds share the same expectations.
            volume.releaseChannelSources();
            volume.flags.set(VolumeFlag::SurfaceFromTexture);
            volume.texture = [](auto, const Vector& uvw, auto) { return Color(blob(Vector(16), 20)(uvw * 32)); };
        }
        ASSERT_FALSE(volume.calcDisplacementLevels(false));
        ASSERT_EQ(volume.directions().count(), 32 * 32 * 32);
        EXPECT_TRUE(volume.flags.has(VolumeFlag::DisplacementReady));
        EXPECT_EQ(volume.texts.back(), "Calculating displacement (level 2), pass 4");

        for (int64_t cell = 0; cell < volume.directions().count(); ++cell) {
            const Vector radius = cellAt(volume.gridSize, cell).toVector() - volume.center;
            // Looks only at the shell from 7 to 13 cells from the center, around the surface at
            // 10.
            if (std::abs(radius.length() - 10.0f) > 3.0f)
                continue;
            ASSERT_GT(dot(volume.directions()[cell], normalize(radius)), std::cos(15 * KUtils::kPi / 180));
            // A mean of points on a curved surface lies below it.
            ASSERT_NEAR((volume.positions()[cell] - volume.center).length(), 8.75f, 1.25f);
        }
    }
}

TEST(Displacement, TheInverseMapFindsWhereEachCellCameFrom)
{
    DisplacedVolume volume(16, DisplacementMode::SurfaceVector, {FineDisplacement}, {2.6f, -0.15f, 0.7f});
    volume.params.displmul = 2.0f;
    ASSERT_FALSE(volume.calcDisplacementLevels(false));
    // The offset is the color times displmul, (5.2, -0.3, 1.4), and a cell's source lies that far
    // back: 8 - 5.2 = 2.8, 8 + 0.3 = 8.3 and 8 - 1.4 = 6.6.
    const auto sourceOf = [&](const Vec3i& cell) { return volume.positions()[cellIndex(volume.gridSize, cell)]; };
    EXPECT_THAT(sourceOf({8, 8, 8}), IsNear(Vector(2.8f, 8.3f, 6.6f), 1e-4f));
    EXPECT_THAT(sourceOf({3, 8, 8}), IsNear(Vector(-2.2f, 8.3f, 6.6f), 1e-4f)); // A hole two cells from a hit.
    // Cell 0 lands nearest to cell 5, so cell 2 is three cells from a hit. That is too far to be
    // filled, and it keeps its own position.
    EXPECT_EQ(sourceOf({2, 8, 8}), Vector(2, 8, 8));

    // Squeezed to 0.4 of the width, cells 4, 5 and 6 all land in cell 2. Damaged offsets land nowhere.
    volume.texture = [](auto, auto, const Vector& p) { return Color(p.y == 0 ? kNaN : -0.3f * p.x, 0, 0); };
    // With displmul 2 a cell moves by -0.6 of its x, so 4, 5 and 6 land at 1.6, 2.0 and 2.4. All
    // round to cell 2, which gets their mean, 5.
    ASSERT_FALSE(volume.calcDisplacementLevels(false));
    EXPECT_THAT(sourceOf({2, 8, 8}), IsNear(Vector(5, 8, 8), 1e-4f));
    // The row y = 0 has NaN offsets and receives nothing. It is filled with its neighbor's offset
    // of 3 cells, not its position, so y stays 0.
    EXPECT_THAT(sourceOf({2, 0, 8}), IsNear(Vector(5, 0, 8), 1e-4f));
}

TEST(Displacement, BakedLevelsMoveTheSurfaceOneAfterTheOther)
{
    // Two levels are applied, so each edge moves by twice the texture's value: 10 + 2 * 1.5 = 13
    // along the gradient. The vector modes shift both edges the same way, and an unknown mode
    // moves nothing.
    const struct {
        DisplacementMode mode;
        Color texture;
        float rightEdge, leftEdge; ///< From the centre; the ball's radius is 10.
    } cases[] = {
        {DisplacementMode::AlongGradient, Color(1.5f), 13, -13},
        {DisplacementMode::AlongSmoothNormal, Color(0.5f), 11, -11},
        {DisplacementMode::SurfaceVector, {1.5f, 0, 0}, 13, -7},
        {DisplacementMode::Vector, {-1.5f, 0, 0}, 7, -13},
        {DisplacementMode(7), kWhite, 10, -10},
    };
    for (const auto& [mode, texture, rightEdge, leftEdge] : cases) {
        DisplacedVolume volume(32, mode, {CoarseDisplacement, MediumDisplacement}, texture);
        volume.channelMapping[ChannelSlot::Surface].scale = 2.0f; // It must not be baked in.
        ASSERT_FALSE(volume.calcDisplacementLevels(false));
        // At a moved edge the channel holds the surface level of 0.5, and the mapping's scale
        // doubles it once on reading. A scale baked in as well would be applied twice.
        for (const float edge : {rightEdge, leftEdge})
            EXPECT_NEAR(volume.sampleSlot(volume.center + Vector(edge, 0, 0), ChannelSlot::Surface, 0), 1.0f, 0.01f)
                << "mode " << int(mode);
        EXPECT_TRUE(volume.hasNoField());
        EXPECT_FALSE(volume.flags.has(VolumeFlag::DisplacementReady));
    }
}

TEST(Displacement, LeavesNoFieldUnlessItFinishes)
{
    DisplacedVolume volume(8, DisplacementMode::AlongSmoothNormal, {CoarseDisplacement, FineDisplacement});
    const auto isTidy = [&] { return volume.hasNoField() && !volume.progressOpen; };
    int aborts = 0;
    // Moves the abort one poll later each time, with polls reset between runs, until a run
    // finishes. aborts then equals the number of polls in a complete run: 18 over the two levels.
    for (volume.progress.abortAtPoll = 1; volume.calcDisplacementLevels(false); volume.progress.polls = 0) {
        EXPECT_TRUE(isTidy() && !volume.flags.has(VolumeFlag::DisplacementReady));
        volume.progress.abortAtPoll = ++aborts + 1;
    }
    EXPECT_EQ(aborts, 2 * 9);
    volume.progress.abortAtPoll = 0;

    ASSERT_FALSE(volume.hasNoField());
    // The finished run left a field. The next one finds no surface at this level and must clear
    // that field, not keep the old one.
    volume.params.surflevel = 100.0f;
    EXPECT_FALSE(volume.calcDisplacementLevels(false));
    EXPECT_TRUE(isTidy());

    for (const DisplacementMode mode : {DisplacementMode::AlongSmoothNormal, DisplacementMode::SurfaceVector}) {
        DisplacedVolume starved(4, mode, {CoarseDisplacement, FineDisplacement});
        // Kept so that the original surface can be put back, because baking the coarse level
        // replaces the channel's source.
        const GridChannelProxy<float> surface = starved.channelSlots[ChannelSlot::Surface];
        forEachFailingAllocation([&](const FailAllocation&) {
            EXPECT_FALSE(starved.calcDisplacementLevels(false));
            EXPECT_FALSE(starved.progressOpen);
            // SurfaceVector leaves only positions. The smooth-normal mode has as many directions
            // as positions, so one array without the other fails here.
            EXPECT_EQ(starved.directions().count(),
                      mode == DisplacementMode::SurfaceVector ? 0 : starved.positions().count());
            for (const Vector& direction : starved.directions())
                ASSERT_TRUE(direction == Vector{} || std::abs(direction.length() - 1.0f) < 1e-4f);

            // All the failure runs share one volume, so each must begin with the undisplaced
            // surface and no results from the run before.
            starved.releaseChannelSources();
            starved.setChannelSource(nullptr, ChannelSlot::Surface, surface);
            starved.displacedChannels = {};
            starved.displacementArrays = {};
        });
    }
}

} // namespace
