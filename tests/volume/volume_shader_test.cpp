/*
 * Checks the state a volume shader keeps between renders: the frames its channel slots hold on to,
 * the data derived from its grid, and its transforms over the shutter. The frame test counts the
 * whole registry, so it needs one that holds no other frames.
 */
#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "tests/support/heap.h"
#include "tests/volume/rays.h"

namespace {

TEST(VolumeShader, KeepsAFrameAliveExactlyWhileASlotUsesIt)
{
    CindraFrameData* frame = nullptr;
    ASSERT_TRUE(createEmptyFrameData(frame, Vector(4.0f), 1.0f, false));
    frame->channels[GridChannels::ChSmoke] = makeChannel({4, 4, 4}, constant(2.0f));
    const auto frameCount = [] { return getFrameDataArray()->count(); };

    TestVolume volume({4, 4, 4});
    volume.setChannelSource(frame, ChannelSlot::Surface, frame->channels[GridChannels::ChSmoke]);
    releaseFrameData(frame);

    // The slot now holds the only reference to what it is given again.
    volume.setChannelSource(frame, ChannelSlot::Surface, frame->channels[GridChannels::ChSmoke]);
    // The channel handed in is the slot's own, so the setter must not lose it while it replaces
    // the slot.
    volume.setChannelSource(frame, ChannelSlot::Surface, volume.channelSlots[ChannelSlot::Surface]);
    volume.setChannelSource(frame, ChannelSlot::Red, frame->channels[GridChannels::ChRed]);
    EXPECT_EQ(frameCount(), 1);
    EXPECT_EQ(volume.sampleSlot(Vector(1.0f), ChannelSlot::Surface, 0.0f), 2.0f);

    // Clearing Surface alone brings the count to 0, so the Red slot, whose channel this test never
    // made, must not hold the frame.
    volume.setChannelSource(frame, ChannelSlot::Surface, {});
    EXPECT_EQ(frameCount(), 0);
}

TEST(VolumeShader, ANewGridDropsWhatWasComputedForTheOldAndAReleaseFreesTheRest)
{
    const LeakCheck leaks;
    TestVolume volume({2, 2, 2}, constant(1.0f));
    volume.motionBlurGrid = volume.selfIllumMap = makeChannel<Color>({2, 2, 2}, [](auto) { return kWhite; });
    volume.displacedChannels[1] = makeChannel({2, 2, 2}, constant(1.0f));
    ASSERT_TRUE(volume.transparentCells.resize(8) && volume.displacementArrays[1].setExactSize(8));

    volume.setGridSize({-1, 5, 7});
    // Filled with a value no grid size can have, so that an element left unwritten shows.
    int32_t size[3] = {-2, -2, -2};
    volume.getGridSize(size);
    EXPECT_EQ((Vec3i{size[0], size[1], size[2]}), (Vec3i{0, 5, 7}));
    EXPECT_TRUE(volume.transparentCells.empty() && volume.displacementArrays[1].empty());
    EXPECT_FALSE(volume.motionBlurGrid.valid || volume.selfIllumMap.valid || volume.displacedChannels[1].valid);

    volume.releaseVolumeShader();
    EXPECT_EQ(leaks.liveBlocks(), 0);
    EXPECT_EQ(volume.flags.bits(), 0x201800u);
    EXPECT_EQ(TestRay().shade({&volume}).alpha, kBlack);
}

TEST(VolumeShader, DerivesItsMotionFromTheTwoEndsOfTheShutter)
{
    const Transform open = Transform::scaling(Vector(2.0f));
    const Transform close{{{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}}}, {0, 0, 6}}; // A quarter turn about z, and a lift.
    TestVolume volume(kBar);
    volume.setTransforms(inverse(open), inverse(close), Transform::identity());

    EXPECT_EQ(volume.getGridScale(0.0f), 0.5f);
    // The motion is the tangent of the turn, not the way to its end: (1, 0, 0) lies at radius 2
    // after opening, so a quarter turn moves it by 2 * pi / 2 along y, plus the lift of 6.
    EXPECT_THAT(volume.motionRotation * Vector(1, 0, 0) + volume.motionTranslation,
                IsNear(Vector(0.0f, 2.0f * KUtils::kPi / 2, 6.0f), 1e-5f));

    EXPECT_EQ(volume.getObjectTransform(0.5f), open);
    volume.params.motionBlur = true;
    // Halfway, the two transforms are blended linearly: the mean of (2, 0, 0) and (0, 2, 6) is (1,
    // 1, 3). A true rotation would keep the radius of 2.
    EXPECT_EQ(volume.getObjectTransform(0.5f) * Vector(1, 0, 0), Vector(1, 1, 3));
    volume.flags.set(VolumeFlag::IdentityTransforms);
    EXPECT_EQ(volume.getWorldToGridTransform(0.5f), Transform::identity());
}

} // namespace
