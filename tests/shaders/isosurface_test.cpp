/*
 * Intersects and renders a solid ball taken as an isosurface from a distance field, and compares
 * hits, normals, light and shadows with values worked out separately. The fixture builds the ball,
 * and its helper fires random rays through it and hands each ray with its result to a checker,
 * which the placement and cutter tests supply. The other tests drive single intersections inside a
 * render context or render one pixel. The ball holds a cutter mesh only by pointer, so a mesh is
 * declared before the rays that need it and outlives them.
 */
#include "tests/shaders/scene_volume.h"
#include "tests/support/log_capture.h"
#include "volume/scoped_restore.h"

#include <optional>
#include <random>

using namespace TestSupport;
using KUtils::Box;
using KUtils::RaySpan;
using KUtils::Transform;
using KUtils::Vector;

namespace {

constexpr Vector kCenter(24.0f);
// The field is 20 minus the distance to the centre, so it equals the surface level of 8 at a
// distance of 12. The radius, the field and the level have to change together.
constexpr float kRadius = 12.0f;

class Isosurface : public EmptySceneTest {
protected:
    Isosurface()
    {
        ball.params.surflevel = 8.0f;
        ball.params.rendstep = 0.5f;
    }

    /// Calls `check` with each of many rays towards the ball, in grid space, and what the volume makes of it.
    void shoot(const std::function<void(const RaySpan&, const std::optional<KUtils::SurfaceInfo>&)>& check)
    {
        ball.withContext(downwardRay(), [&](KUtils::KraelContext& context) {
            // The fixed seed makes every run shoot the same rays, so a failure can be repeated.
            std::mt19937 random(1);
            const auto anywhere = [&] {
                std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
                // Braces evaluate the three draws from left to right. The order of arguments in a
                // parenthesized call is unspecified and could swap the axes.
                return Vector{axis(random), axis(random), axis(random)};
            };
            const Transform toWorld = ball.getObjectTransform(0.0f);
            // Each ray gets an id of its own, so that nothing remembered under the id of the
            // previous ray can affect it.
            for (int i = 0; i < 1000; ++i, ++context.rayId) {
                const Vector origin = kCenter + normalize(anywhere()) * 60.0f;
                // The target is at most 6 * sqrt(3) = 10.4 from the centre and so inside the
                // radius of 12, while the origin is 60 away. Without a cutter, every ray must
                // therefore hit.
                const RaySpan span{origin, normalize(kCenter + anywhere() * 6.0f - origin)};
                // The direction is not normalized after the transform. A distance along the world
                // ray is then the same parameter along the grid ray, and checkers can pass the hit
                // distance straight to `span.at`.
                KUtils::Ray ray{{toWorld * span.origin, toWorld.m * span.direction}};
                ray.context = &context;
                std::optional<KUtils::SurfaceInfo> hit;
                // `hit` stays empty unless a surface is reported, which lets a checker tell a miss
                // from a hit.
                if (ball.intersect(ray) == KUtils::kSurfaceHit)
                    ball.generator.getSurfaceInfo(ray, hit.emplace());
                check(span, hit);
            }
        });
    }

    SceneVolume& ball =
        SceneVolume::add(Mode::Isosurface, 48, [](const Vector& p) { return 20.0f - (p - kCenter).length(); });
};

TEST_F(Isosurface, HitsAndNormalsLieOnTheBallUnderAMirroredRotatedStretch)
{
    // The determinant is 2 * -0.5 * 1 = -1: the axes are permuted and stretched unequally, and the
    // handedness flips while the volume is kept.
    const Transform toWorld{{{{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -0.5f}, {1.0f, 0.0f, 0.0f}}}, {5.0f, 6.0f, 7.0f}};
    ball.place(toWorld);
    shoot([&](const RaySpan& ray, const auto& hit) {
        ASSERT_TRUE(hit);
        const Vector radial = ray.at(hit->distance) - kCenter;
        EXPECT_NEAR(radial.length(), kRadius, 0.05f);
        // Normals go from grid to world by the inverse transpose of the matrix, so the plain
        // transpose brings them back. Using the inverse instead would be wrong under the unequal
        // stretch.
        const Vector normalInGrid = normalize(transpose(toWorld.m) * hit->normal);
        EXPECT_GT(dot(normalInGrid, normalize(radial)), std::cos(5.0f * KUtils::kPi / 180.0f));
    });
}

struct Cut {
    std::vector<Box> boxes;
    bool inverted;
};

// The cases are a box that trims two sides, an inverted box that bites out a corner, and three
// separate slabs. The ball spans 12 to 36 on each axis, so of the slabs only the one from 22 to 28
// touches it; the other two must not produce hits.
class Cutter : public Isosurface, public testing::WithParamInterface<Cut> {};

INSTANTIATE_TEST_SUITE_P(
    , Cutter,
    testing::Values(Cut{{{{0, 0, 0}, {48, 27, 26}}}, false}, Cut{{{{20, 20, 20}, {60, 60, 60}}}, true},
                    Cut{{{{-20, -9, -9}, {-15, 57, 57}}, {{2, -9, -9}, {6, 57, 57}}, {{22, -9, -9}, {28, 57, 57}}},
                        false}));

TEST_P(Cutter, LeavesTheIntersectionOfTheTwoSolids)
{
    const Cut& cut = GetParam();
    const BoxMesh mesh(cut.boxes);
    ball.gizmoTree = &mesh;
    ball.flags.set(VolumeFlag::InvertGizmo, cut.inverted);

    // The first point of the ray inside the solid, when that is grown or shrunk by the tolerance.
    const auto firstInside = [&](const RaySpan& ray, float growth) {
        // The ball can only be met between 60 - 12 = 48 and 60 + 12 = 72, so this range covers it
        // with room for the tolerance.
        for (float t = 45.0f; t < 75.0f; t += 0.01f) {
            const Vector p = ray.at(t);
            // An inverted cutter removes its boxes, so growing the remaining solid means shrinking
            // them.
            const auto holds = [&](const Box& box) { return box.widened(cut.inverted ? -growth : growth).contains(p); };
            if ((p - kCenter).length() < kRadius + growth && std::ranges::any_of(cut.boxes, holds) != cut.inverted)
                return t;
        }
        return KUtils::kLargeFloat;
    };

    const LogCapture log;
    int cutFaces = 0;
    shoot([&](const RaySpan& ray, const auto& hit) {
        const float distance = hit ? hit->distance : KUtils::kLargeFloat;
        // The hit has to lie between the entries into the grown and the shrunk solid, less one
        // scan step of 0.01. As a miss counts as a huge distance, the same two checks reject a hit
        // on nothing and a miss of something solid.
        EXPECT_GE(distance, firstInside(ray, 0.06f) - 0.01f);
        EXPECT_LE(distance, firstInside(ray, -0.06f));
        // A hit more than 0.1 below the ball's surface can only be on a cutter face. Counting them
        // shows that the check of the normals was really exercised.
        if (hit && (hit->point - kCenter).length() < kRadius - 0.1f) {
            ++cutFaces;
            EXPECT_LT(dot(hit->normal, ray.direction), 0.0f);
        }
    });
    EXPECT_GT(cutFaces, 50);
    EXPECT_EQ(log.text(), "");
}

TEST_F(Isosurface, AShadowRayGoesOnFromTheCutterFaceToTheSurfaceBehindIt)
{
    // The ball is stretched to twice its height, and the mesh cuts it off at mid-height. Straight down, the ray meets
    // the cut face first and then the bottom, whose normal the stretch tilts further away from the vertical.
    ball.place({{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, {}});
    const BoxMesh mesh({{{0, 0, 0}, {48, 27, 52}}});
    ball.gizmoTree = &mesh;
    const Vector top(24, 20, 120);
    // The ray passes 4 beside the axis in y, hence the 16: 2 * (24 - sqrt(144 - 16)) = 25.4.
    const float bottom = 2.0f * (kCenter.z - std::sqrt(KUtils::sqr(kRadius) - 16.0f));
    // In the grid the normal runs along (0, -4, -11.3). The stretch halves its z part, which is
    // the same direction as (0, -8, -11.3).
    const Vector bottomNormal = normalize(Vector(0, -8, bottom / 2.0f - kCenter.z));

    ball.withContext(downwardRay(), [&](KUtils::KraelContext& context) {
        const ScopedRestore shadow(context.ray.flags, context.ray.flags | KUtils::RayFlag::Shadow);
        const auto nextHit = [&](float start) {
            KUtils::Ray ray{{top, {0, 0, -1}}};
            ray.start = start;
            ray.context = &context;
            // The impossible distance makes a miss fail the distance checks below.
            KUtils::SurfaceInfo hit{.distance = -1.0f};
            if (ball.intersect(ray) == KUtils::kSurfaceHit)
                ball.generator.getSurfaceInfo(ray, hit);
            return hit;
        };

        const KUtils::SurfaceInfo face = nextHit(0.0f);
        EXPECT_NEAR(face.distance, top.z - 52.0f, 0.1f);
        EXPECT_THAT(face.normal, IsNear(Vector(0, 0, 1), 1e-3f));
        // Starting exactly at the first hit must yield the bottom, not the same face again.
        const KUtils::SurfaceInfo below = nextHit(face.distance);
        EXPECT_NEAR(below.distance, top.z - bottom, 0.1f);
        EXPECT_GT(dot(below.normal, bottomNormal), std::cos(2.0f * KUtils::kPi / 180.0f));
    });
}

TEST_F(Isosurface, IsLitByItsMaterialWithoutShadowingItself)
{
    ball.sceneNode->SetMtl(Krender::createMaterial({.diffuse = KUtils::Color(0.8f)}));
    for (const float x : {0.0f, 3.3f, 7.1f, 10.0f}) {
        // The cosine of the incidence gives the brightness: at x = 10 it is 0.8 * sqrt(1 - 100 /
        // 144) = 0.44. The small offset of 0.4 in y changes this by far less than the tolerance.
        Krender::RenderJob job = singleRay(kCenter + Vector(x, 0.4f, 50.0f), {0, 0, -1});
        job.lights = {sunlight({0, 0, -1})};
        EXPECT_NEAR(renderPixel(job).color.g, 0.8f * std::sqrt(1.0f - KUtils::sqr(x / kRadius)), 0.02f) << x;
    }
}

TEST_F(Isosurface, ShadowsACacheCellAlikeWhicheverRayAsksForIt)
{
    Krender::RenderJob job = singleRay(Vector(100), {0, 0, 1});
    job.lights = {sunlight({0, 0, -1})};
    int asked = 0;
    Effect::add([&](KUtils::KraelContext& camera, auto&&...) {
        // Only the camera ray runs the checks, so the spawned reflection cannot start them again.
        if (camera.parent)
            return;
        // The ray has just been mirrored off the top of the ball, but the cell lies inside it.
        camera.hit.normal = {0, 0, 1};
        const KUtils::ScopedContext mirrored(camera.spawn(KUtils::kWhite, KUtils::RayFlag::Reflection));
        mirrored->ray.aim(kCenter + Vector(0, 0, kRadius), {0, 0, 1}, ball.asHitObject());

        VolumeShaderKrael smoke;
        smoke.flags = VolumeFlag::Atmospheric;
        VolumeShaderKrael::IlluminatorKrael illuminator(*mirrored, true);
        illuminator.setVolume(&smoke);
        illuminator.flags.set({ShadingFlag::FixedSampleIndex, ShadingFlag::LightingCacheCell});
        // The centre is enclosed by the ball and must be dark, although the asking ray has just
        // left that same ball. The second point is 20 to the side, outside the radius of 12, and
        // must be lit.
        EXPECT_EQ(illuminator.computeLighting(kCenter, KUtils::kWhite).g, 0.0f);
        EXPECT_GT(illuminator.computeLighting(kCenter + Vector(20, 0, 0), KUtils::kWhite).g, 0.0f);
        ++asked;
    });
    render(job);
    EXPECT_EQ(asked, 1);
}

TEST_F(Isosurface, GlassIsEnteredAndLeftByRefractedAndShadowRays)
{
    const float absorption = 0.05f;
    ball.sceneNode->SetMtl(Krender::createMaterial(
        {.diffuse = KUtils::kBlack, .refraction = KUtils::Color(0.5f), .ior = 1.0f, .absorption = {0, absorption, 0}}));

    Krender::RenderJob through = singleRay(kCenter + Vector(0, 0, 50), {0, 0, -1});
    through.background = KUtils::kWhite;
    // Entering and leaving each pass half the light, 0.5 * 0.5 = 0.25. Green is also absorbed over
    // the diameter of 24, which leaves 0.25 * exp(-1.2) = 0.075.
    const KUtils::Color expected(0.25f, 0.25f * std::exp(-absorption * 2.0f * kRadius), 0.25f);
    EXPECT_THAT(renderPixel(through).color, IsNear(expected, 0.002f));

    addBox({{-99, -99, -2}, {99, 99, -1}}, {.diffuse = KUtils::kWhite});
    // This ray starts below the ball and meets the floor at (24, 24, -1), right under the centre.
    // Only the shadow ray crosses the glass, and red is not absorbed, so 0.25 remains.
    Krender::RenderJob floor = singleRay({24, 23, 0}, {0, 1, -1});
    floor.lights = {sunlight({0, 0, -1})};
    EXPECT_NEAR(renderPixel(floor).color.r, 0.25f, 1e-4f);
}

} // namespace
