// Motion blur, displacement and heat haze.

#include "tests/volume/rays.h"

namespace {

constexpr Vec3i kSize{12, 12, 12};
constexpr Vector kPoint{5.25f, 6.0f, 4.5f};

// The shader moves the sample for motion blur and displacement, and gridPoint tells where it was
// taken in the end.
Vector sampledPoint(const VolumeShader& volume, float time, ChannelRequests options = {})
{
    ChannelSample sample;
    volume.sampleChannels(kPoint, sample, options | ChannelRequest::Transparency, nullptr, time);
    return sample.gridPoint;
}

/// A liquid whose surface is the plane z = 5.
float depthBelowSurface(const Vector& p)
{
    return 3.0f * (5.0f - p.z);
}

// A failed ASSERT returns from this helper alone, so the calling test runs on with an unfilled
// array.
void fillCells(VolumeShader::VectorArray& array, const std::function<Vector(const Vector&)>& field)
{
    ASSERT_TRUE(array.setExactSize(cellCount(kSize)));
    for (int64_t cell = 0; cell < array.count(); ++cell)
        array[cell] = field(cellAt(kSize, cell).toVector());
}

TEST(MotionBlur, LooksUpstreamByTheTimeSinceTheFrame)
{
    TestVolume volume(kSize);
    volume.params.motionBlur = true;
    volume.params.shutterLength = 0.5f;
    volume.params.shutterOffset = 0.25f; // The shutter opens at the frame.
    volume.params.timeStep = 1.0f / 30.0f;
    volume.velocity = [](auto) { return Vector(120.0f, 0.0f, 0.0f); };
    // A speed of 120 for a thirtieth of a second is 4 cells a frame. At time 1 the half-frame
    // shutter has been open for 0.5 frames, which puts the sample 4 * 0.5 = 2 cells upstream.
    EXPECT_THAT(sampledPoint(volume, 1.0f), IsNear(kPoint - Vector(2, 0, 0), 1e-5f));

    // An offset of 0 centres the shutter on the frame: time 0.25 is 0.5 * (0.25 - 0.5) = -0.125
    // frames, so the sample lies 0.5 cells downstream. Time 0 is a case of its own that leaves the
    // point exactly where it is.
    volume.params.shutterOffset = 0.0f;
    EXPECT_THAT(sampledPoint(volume, 0.25f), IsNear(kPoint + Vector(0.5f, 0, 0), 1e-5f));
    EXPECT_EQ(sampledPoint(volume, 0.0f), kPoint);

    const BoxMesh gizmo({{{10, -10, -30}, {100, 100, 100}}}); // Its face is at x = 5 in the grid.
    volume.place(Transform::scaling(Vector(2.0f)));
    volume.gizmoTree = &gizmo;
    // The way upstream from x = 5.25 leaves the box, so the lookup has to stop on its face.
    EXPECT_THAT(sampledPoint(volume, 1.0f), IsNear(Vector(5.0f, kPoint.y, kPoint.z), 1e-5f));
    volume.gizmoTree = nullptr;

    // The motion grid replaces the velocity, as x no longer changes. Its values are added and
    // count per frame: -8 * 0.25 = -2 cells.
    volume.motionBlurGrid = makeChannel<Color>(kSize, [](auto) { return Color(0.0f, -8.0f, 0.0f); });
    EXPECT_THAT(sampledPoint(volume, 1.0f), IsNear(kPoint - Vector(0, 2, 0), 1e-5f));

    volume.flags.set(VolumeFlag::MotionFromOrigins);
    volume.params.play_speed = 1.0f;
    // Origins are stored as fractions of the 12 cells, here 4 cells below each point in z. A
    // quarter of that way is 1 cell, and the motion grid, still set, adds nothing.
    for (int axis = 0; axis < 3; ++axis)
        volume.fill(ChannelSlot::OriginX + axis, [=](const Vector& p) { return (p - Vector(0, 0, 4))[axis] / 12; });
    EXPECT_THAT(sampledPoint(volume, 1.0f), IsNear(kPoint - Vector(0, 0, 1), 1e-5f));
}

TEST(Displacement, MovesTheSampleAsItsModeSays)
{
    TestVolume volume(kSize);
    volume.fill(ChannelSlot::Surface, depthBelowSurface);
    volume.place(Transform::scaling(Vector(0.5f)));
    volume.flags.set(VolumeFlag::DisplacementReady);
    volume.params.displmul = 0.25f;
    // The channels (z, 0, 2z) average to z, so along the normal the shift is 0.25 * 2 cells * z =
    // 0.5z.
    volume.texture = [](TextureSlot slot, const Vector&, const Vector& p) {
        return slot == TextureSlot::FineDisplacement ? Color(p.z, 0.0f, 2.0f * p.z) : kBlack;
    };
    const auto offsetIn = [&](DisplacementMode mode) {
        volume.params.displ2d = mode;
        return sampledPoint(volume, 0.0f) - kPoint;
    };

    // A bright texture raises the surface, so the sample is taken deeper. Its unit is two cells.
    EXPECT_THAT(offsetIn(DisplacementMode::AlongSmoothNormal), IsNear(Vector(0, 0, -0.5f * kPoint.z), 1e-5f));
    // Each channel now moves its own axis by 0.25 times its value.
    EXPECT_THAT(offsetIn(DisplacementMode::Vector), IsNear(Vector(-0.25f, 0, -0.5f) * kPoint.z, 1e-5f));
    EXPECT_EQ(sampledPoint(volume, 0.0f, ChannelRequest::Undisplaced), kPoint);

    // After the pre-pass, the texture is read on the surface.
    fillCells(volume.displacementArrays[0], [](const Vector& p) { return Vector(p.x, p.y, 5.0f); });
    // The first array holds surface points, the second normals. Read at z = 5 instead of 4.5, the
    // texture averages 5, hence a shift of 0.5 * 5 = 2.5.
    fillCells(volume.displacementArrays[1], [](auto) { return Vector(0, 0, 1); });
    EXPECT_THAT(offsetIn(DisplacementMode::AlongSmoothNormal), IsNear(Vector(0, 0, -2.5f), 1e-5f));
    EXPECT_THAT(offsetIn(DisplacementMode::SurfaceVector), IsNear(Vector(-1.25f, 0, -2.5f), 1e-5f));
}

TEST(Displacement, GradientIsThatOfTheDisplacedSurface)
{
    TestVolume volume(kSize);
    volume.fill(ChannelSlot::Surface, depthBelowSurface);
    const auto gradient = [&] { return volume.getDensityGradient(kPoint, nullptr, ChannelSlot::Surface, 0.0f); };
    EXPECT_THAT(gradient(), IsNear(Vector(0, 0, -3), 0.01f));

    // Raising the plane by 0.2 x makes its depth 3 (5 + 0.2 x - z).
    volume.flags.set(VolumeFlag::DisplacementReady);
    volume.params.displ2d = DisplacementMode::AlongSmoothNormal;
    volume.texture = [](auto, auto, const Vector& p) { return Color(0.2f * p.x); };
    EXPECT_THAT(gradient(), IsNear(Vector(0.6f, 0, -3), 0.01f));

    // Sliding it sideways as well changes no slope, though the texture is another where the sample lands.
    volume.params.displ2d = DisplacementMode::Vector;
    volume.texture = [](auto, auto, const Vector& p) { return Color(1.0f, 0.0f, 0.2f * p.x); };
    EXPECT_THAT(gradient(), IsNear(Vector(0.6f, 0, -3), 0.01f));

    // The surface point advances by half a cell per cell in x, which halves the texture's slope: 3
    // * 0.2 * 0.5 = 0.3.
    fillCells(volume.displacementArrays[0], [](const Vector& p) { return Vector(0.5f * p.x, p.y, 5.0f); });
    volume.params.displ2d = DisplacementMode::SurfaceVector;
    volume.texture = [](auto, auto, const Vector& p) { return Color(0.0f, 0.0f, 0.2f * p.x); };
    EXPECT_THAT(gradient(), IsNear(Vector(0.3f, 0, -3), 0.01f));
    // Past the last cell centre, 11, a vector grid reads as zero and does not hold its border
    // value, here (5.5, 1, 5).
    EXPECT_EQ(volume.sampleVectorGrid({11.5f, 1, 1}, volume.displacementArrays[0])[0], Vector{});

    volume.flags.clear(VolumeFlag::DisplacementReady);
    volume.params.sampler = Sampler::Nearest;
    EXPECT_EQ(gradient(), Vector(0, 0, -1.5f));

    // Texture coordinates are the position over the 12 cells, so 12 * uvw.y is y itself, and the
    // plane stored in the grid no longer counts.
    volume.flags.set(VolumeFlag::SurfaceFromTexture);
    volume.texture = [](auto, const Vector& uvw, auto) { return Color(12.0f * uvw.y); };
    EXPECT_THAT(gradient(), IsNear(Vector(0, 1, 0), 0.001f));
}

TEST(HeatHaze, TurnsARayTowardsTheGradientAndNotAlongIt)
{
    TestVolume volume(kSize);
    volume.fill(ChannelSlot::Surface, depthBelowSurface);
    volume.params.hhfactor = 0.01f;

    Vector across(1, 0, 0), along(0, 0, 1);
    // Only the part of the gradient across the ray turns it: 0.01 * 2 * -3 = -0.06 in z. The
    // second ray is parallel to the gradient, so nothing is left to turn it and the call returns
    // false.
    EXPECT_TRUE(volume.bendDirection(kPoint, across, 2.0f, 0.0f));
    EXPECT_THAT(across, IsNear(normalize(Vector(1.0f, 0.0f, -0.06f)), 1e-3f));
    EXPECT_FALSE(volume.bendDirection(kPoint, along, 2.0f, 0.0f));
}

} // namespace
