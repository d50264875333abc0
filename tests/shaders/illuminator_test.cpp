/*
 * Tests how a volume shader gathers light, follows rays through surfaces and glass, and hands its
 * results to render elements, in a scene that is empty but for one volume and what a test adds.
 * Job settings must be made before withIlluminator, which builds a context and an illuminator from
 * the job and runs the test body with them. Bounces and sample points are contexts spawned or
 * duplicated from that one. State that a test swaps on the context, such as its media or the
 * emission routing, is put back by scoped guards.
 */
#include "kutils/brdf_sampler.h"
#include "kutils/exception.h"
#include "shaders/enclosing_volumes.h"
#include "tests/shaders/scene_volume.h"
#include "tests/support/heap.h"
#include "volume/scoped_restore.h"

using namespace TestSupport;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::kWhite;
using KUtils::RayFlag;
using KUtils::Vector;
using IlluminatorKrael = VolumeShaderKrael::IlluminatorKrael;

namespace {

/// Halves the red of a ray with each unit of length, and leaves next to nothing of its green.
struct Ink final : KUtils::KraelMedium {
    void attenuate(KraelContext& context) const override
    {
        const float length = context.hit.distance;
        context.mediumTransmittance *= {std::exp2(-length), std::exp2(-10.0f * length), 1.0f};
    }
};

class Illuminator : public EmptySceneTest {
protected:
    // The context and the illuminator live only while the body runs, so nothing that belongs to
    // them may be kept afterwards.
    void withIlluminator(const std::function<void(KraelContext&, IlluminatorKrael&)>& body)
    {
        volume.withContext(job, [&](KraelContext& context) {
            IlluminatorKrael illuminator(context, false);
            illuminator.setVolume(&volume);
            body(context, illuminator);
        });
    }

    SceneVolume& volume = SceneVolume::add(Mode::Geometry);
    Krender::RenderJob job = downwardRay();
};

TEST_F(Illuminator, ListsEachLightWithItsDirection)
{
    job.lights = {{.direction = {0, 0, -2}, .color = {1, 2, 3}}, {.direction = {1, 0, 0}}};
    withIlluminator([](KraelContext&, IlluminatorKrael& illuminator) {
        LightSampleList samples;
        // The colours are summed and tinted. If the second light is white, (1, 2, 3) + (1, 1, 1)
        // times (1, 1, 0.5) gives (2, 3, 2), and a quarter of that is the expected value.
        EXPECT_THAT(illuminator.computeLighting({}, {1.0f, 1.0f, 0.5f}, &samples),
                    IsNear(Vector(0.5f, 0.75f, 0.5f), 0));
        ASSERT_EQ(samples.count(), 2);
        // Sample directions point towards the light and are three times as long as the negated
        // light direction.
        EXPECT_EQ(samples[0].direction, Vector(0, 0, 6));
        EXPECT_EQ(samples[1].direction, Vector(-3, 0, 0));
    });
}

TEST_F(Illuminator, ApproximateScatteringIsNotRepeatedByGIRays)
{
    job.lights = {sunlight({0, 0, -1})};
    withIlluminator([&](KraelContext& context, IlluminatorKrael&) {
        // The illuminator works on this GI child, while the test changes the hit of its parent
        // below.
        const KUtils::ScopedContext bounce(context.spawn(kWhite, RayFlag::GI));
        IlluminatorKrael illuminator(*bounce, false);
        illuminator.setVolume(&volume);
        volume.params.noscatter = Scattering::Approximate;
        EXPECT_NE(illuminator.computeLighting({}, kWhite), kBlack);
        // Only now did the GI ray start from the volume itself. With approximate scattering it
        // must then return black, while ray-traced scattering still needs the light.
        context.hit.primitive = &volume;
        EXPECT_EQ(illuminator.computeLighting({}, kWhite), kBlack);
        volume.params.noscatter = Scattering::RayTraced;
        EXPECT_NE(illuminator.computeLighting({}, kWhite), kBlack);
    });
}

TEST_F(Illuminator, APointTakesTheMediaThatEncloseIt)
{
    const auto addGlass = [](const KUtils::Box& box) {
        // The interface arrives as a void pointer, so it must be cast to exactly the type that the
        // ID stands for.
        void* material = addBox(box, {.refraction = kWhite})->GetMtl()->GetInterface(KUtils::KraelMaterial::kID);
        return static_cast<KUtils::KraelMaterial*>(material);
    };
    KUtils::KraelMaterial* outer = addGlass({Vector(100.0f), {130, 131, 132}});
    KUtils::KraelMaterial* inner = addGlass({{110, 109, 108}, {120, 121, 122}});

    withIlluminator([&](KraelContext& context, IlluminatorKrael&) {
        const auto mediaAt = [&](float diagonal) {
            // Works on a duplicate, so that the media entered for one point do not pile up for the
            // next.
            const KUtils::ScopedContext point(context.duplicate());
            enterEnclosingVolumes(*point, Vector(diagonal));
            // Copied out because the list belongs to the duplicate, which goes away on return.
            return std::vector(point->media.media.begin(), point->media.media.begin() + point->media.count);
        };
        EXPECT_THAT(mediaAt(90.0f), testing::IsEmpty());
        EXPECT_THAT(mediaAt(105.0f), testing::ElementsAre(outer->getMedium(context)));
        // The order matters: the enclosing glass comes first and the innermost one last, as if a
        // ray had entered them from outside.
        EXPECT_THAT(mediaAt(115.0f), testing::ElementsAre(outer->getMedium(context), inner->getMedium(context)));
    });
}

TEST_F(Illuminator, ASampleIsDimmedOnlyByTheMediumInFrontOfIt)
{
    withIlluminator([](KraelContext& context, IlluminatorKrael& illuminator) {
        const Ink ink;
        // Declared after the ink, so the media list is put back before the ink is destroyed.
        const ScopedRestore media(context.media);
        context.media.enter(ink);
        context.hit.distance = 8.0f;
        // Dims the context for the full 8 units, as for a ray that has reached its hit: red is now
        // 2^-8 and green 2^-80.
        ink.attenuate(context);

        VolumeSegment segment;
        segment.ray.t = 1.0f;
        KUtils::Color color = kWhite;
        illuminator.applyMediumAttenuation(color, segment);
        // The sample lies 1 unit in, so only 2^-1 of red and 2^-10 of green may remain in the
        // product. The call must therefore raise red to 2^7 = 128 to make up for the 7 units
        // behind the sample.
        EXPECT_THAT(color * context.mediumTransmittance, IsNear(Vector(0.5f, 1.0f / 1024.0f, 1.0f), 1e-6f));
    });
}

TEST_F(Illuminator, ParticleRaysLeaveByTheLawsOfReflectionAndRefraction)
{
    job.background = kWhite;
    std::vector<KUtils::RayState> traced;
    Effect::add([&](KraelContext& context, auto&&...) {
        // Contexts with a parent are the rays spawned by the test; the root ray is left out.
        if (context.parent)
            traced.push_back(context.ray);
    });

    withIlluminator([&](KraelContext&, IlluminatorKrael& illuminator) {
        // At 30 degrees into an index of 1.25, along a direction of length 2.
        const float cosine = std::sqrt(0.75f);
        // The values agree with Snell's law: a sine of 0.5 divided by 1.25 is 0.4, its square is
        // 0.16, and the transmitted cosine is √0.84. The cosine is negative because the ray runs
        // against the normal.
        ParticleSurfaceHit hit{.refracts = true,
                               .reflectionWeight = 0.1f,
                               .cosine = -cosine,
                               .normal = {0, 0, 1},
                               .direction = Vector(0.5f, 0, -cosine) * 2.0f,
                               .reflected = {0.5f, 0, cosine},
                               .maxDepth = 1,
                               .liquid = {},
                               .reflectance = 0.2f,
                               .transmittedCosine = std::sqrt(0.84f),
                               .transmittedSineSqr = 0.16f,
                               .transmissionWeight = 0.5f};
        VolumeSegment segment;
        // The direction has length 2, and this factor brings it back to unit length.
        segment.inverseDirectionLength = 0.5f;
        ParticleSurfaceRays rays;
        ASSERT_TRUE(illuminator.traceReflectRefract(hit, segment, rays));
        EXPECT_FLOAT_EQ(rays.reflection.g, 0.1f);
        // The white background leaves just the weights: 0.5 · (1 - 0.2) = 0.4 for refraction.
        // Reflection keeps its 0.1, without another factor for the reflectance.
        EXPECT_FLOAT_EQ(rays.refraction.g, 0.4f);
        EXPECT_EQ(segment.opacity, kWhite);
        ASSERT_EQ(traced.size(), 2u);
        // The reflected ray is traced first. Each origin is moved off the surface to the side its
        // ray travels on, so that it does not start on the surface at z = 0.
        EXPECT_GT(traced[0].origin.z, 0.0f);
        EXPECT_LT(traced[1].origin.z, 0.0f);
        EXPECT_THAT(traced[1].direction, IsNear(Vector(0.4f, 0.0f, -std::sqrt(0.84f)), 1e-6f));

        hit.depth = hit.maxDepth;
        // The result is reset in the call, so the flags checked next come from this trace alone.
        illuminator.traceReflectRefract(hit, segment, rays = {});
        EXPECT_TRUE(rays.noReflection && rays.refracted) << "refraction goes one bounce further";
    });
}

TEST_F(Illuminator, ARayInGlassIsFinishedWithWhatLiesOutside)
{
    job.background = {0.1f, 0.2f, 0.3f};
    withIlluminator([&](KraelContext& context, IlluminatorKrael& illuminator) {
        const BoxMesh glass({{Vector(-1.0f), Vector(1.0f)}});
        const KUtils::Transform identity = KUtils::Transform::identity();
        const GlassQuery query{&volume, 0.0f, true, &glass, {identity, identity}, {}};
        VolumeSegment segment;
        // Starts inside the cube and leaves through its face at z = 1, well before the end of the
        // segment at 10.
        segment.init(GridRay::make(identity, {0.1f, 0.2f, 0.0f}, {0, 0, 1}, 0.0f, 10.0f), &volume, true);
        segment.flags.set(SegmentFlag::Color);
        ParticleRayInfo info;
        EXPECT_TRUE(illuminator.traceGlass(query, segment, info)) << "not in any medium";

        const Ink ink;
        const ScopedRestore media(context.media);
        context.media.enter(ink);
        // False goes with a finished segment: the background seen outside the glass has become its
        // colour, and the caller's media list still holds the ink.
        EXPECT_FALSE(illuminator.traceGlass(query, segment, info));
        EXPECT_EQ(segment.color, job.background);
        EXPECT_TRUE(segment.isFinished());
        EXPECT_EQ(context.media.count, 1);
    });
}

TEST_F(Illuminator, EmissionReachesTheLightSelectsWhosePathsMatch)
{
    withIlluminator([](KraelContext& context, IlluminatorKrael&) {
        const KUtils::LightPathNode emission{0x1000000000000800};
        const KUtils::LightPathNode reflection{0x1000000000000002};
        const KUtils::FilteredLightSelect filtered[] = {{.lightMask = 1, .index = 5, .tree = {0, &emission, 1}},
                                                        {.lightMask = 1, .index = 6, .tree = {0, &reflection, 1}}};
        // The routing sits in the core that the context only points to, so it is restored when the
        // body ends.
        const ScopedRestore routing(context.core->emissionRouting,
                                    {.gi = 1, .lighting = 2, .selfIllumination = 3, .filtered = filtered});
        const auto reached = [&](KUtils::RayFlags flags, const KUtils::Color& color) {
            const KUtils::ScopedContext child(context.spawn(kWhite, flags));
            // Asks for all selects, so that the written bits depend on the routing and the paths
            // alone.
            child->lightSelect.wanted = KUtils::kAllLightSelects;
            VolumeShaderKrael::addRenderElementContribution(*child, color);
            return child->lightSelect.written();
        };
        // Bits 1, 3 and 5 are the GI select, self-illumination and the filtered select with the
        // emission path. Without the GI flag, bit 2 for lighting replaces bit 1. Bit 6 stays clear
        // as its path is a reflection.
        EXPECT_EQ(reached(RayFlag::GI, kWhite), 0b101010u);
        EXPECT_EQ(reached({}, kWhite), 0b101100u);
        EXPECT_EQ(reached({}, kBlack), 0u);
    });
}

TEST_F(Illuminator, BSDFsArePooledAndSampleTheWholeSphere)
{
    job.threads = 2;
    withIlluminator([&](KraelContext& context, IlluminatorKrael&) {
        // A thread that the render did not announce has no pool.
        const KUtils::ThreadData* own = context.threadData;
        // Two threads have the indices 0 and 1, so -1, 2 and a huge index all lie outside the
        // pools.
        for (const int32_t stranger : {-1, 2, 1 << 24}) {
            const KUtils::ThreadData data{.threadIndex = stranger};
            context.threadData = &data;
            EXPECT_EQ(volume.newBSDF(context), nullptr) << stranger;
        }
        context.threadData = own;

        {
            // Has to come before any sampler is returned to the pool, as a pooled one could be
            // handed out without an allocation.
            const FailAllocation failure;
            EXPECT_EQ(volume.newBSDF(context), nullptr);
        }
        KUtils::BSDFSampler* bsdf = volume.newBSDF(context);
        volume.deleteBSDF(context, bsdf);
        // The returned sampler is handed out again. The next call finds it in use and must deliver
        // another one.
        EXPECT_EQ(volume.newBSDF(context), bsdf);
        EXPECT_NE(volume.newBSDF(context), bsdf);

        constexpr int kSamples = 4000;
        KUtils::BRDFSampler& brdf = *bsdf->getBRDFSampler(false);
        Vector mean{};
        Vector meanSquare{};
        for (int i = 0; i < kSamples; ++i) {
            const KUtils::ScopedContext bounce(*brdf.spawnContext(context, KUtils::ScatterKind::Diffuse));
            brdf.sampleDirection(context, *bounce, (float(i) + 0.5f) / kSamples);
            mean += bounce->ray.direction / kSamples;
            meanSquare += mulPerAxis(bounce->ray.direction, bounce->ray.direction) / kSamples;
        }
        // Directions spread evenly over a sphere cancel out, while a hemisphere would give a mean
        // of 0.5 along its axis. The mean squares are 1/3 for both, so they test evenness rather
        // than coverage.
        EXPECT_THAT(mean, IsNear(Vector{}, 0.03f));
        EXPECT_THAT(meanSquare, IsNear(Vector(1.0f / 3.0f), 0.02f));

        EXPECT_NE(volume.getInterface(KUtils::BSDFInterface::kID), nullptr);
        volume.flags.clear(VolumeFlag::Diffuse);
        EXPECT_EQ(volume.getInterface(KUtils::BSDFInterface::kID), nullptr);
    });
}

TEST_F(Illuminator, ShadeInstanceFollowsAMovingGrid)
{
    using KUtils::Transform;
    const Transform atOpen = Transform::scaling(Vector(2.0f));
    // Scales first and then moves, so the grid shifts by 6 world units in x while the shutter is
    // open.
    const Transform atClose = Transform::translation({6, 0, 0}) * atOpen;
    volume.params.motionBlur = true;
    volume.params.bias = 0.5f;
    // The volume takes the transforms from world to grid, and the shade instance takes their
    // inverses.
    volume.setTransforms(inverse(atOpen), inverse(atClose), Transform::identity());
    volume.shadeInstance.setTransforms(atOpen, atClose);
    volume.computeMotionBBox(true);
    // The scaled grid spans 32 on each axis, and the box must cover both its open and its closed
    // position, which adds 6 in x.
    EXPECT_EQ(volume.worldBox, KUtils::Box({0, 0, 0}, {38, 32, 32}));

    withIlluminator([&](KraelContext& context, IlluminatorKrael&) {
        context.ray.time = 0.5f;
        context.setHit({.point = {19, 8, 32}, .normal = {0, 0, 1}}, KUtils::HitKind::Surface);
        const VolumeShaderKrael::ShadeInst& instance = volume.shadeInstance;
        // At half time the grid has moved by 3: (19 - 3, 8, 32) / 2 is (8, 4, 16), and dividing by
        // the 16 cells of each axis gives (0.5, 0.25, 1).
        EXPECT_THAT(instance.worldToLocalPoint(context, context.hit.point), IsNear(Vector(0.5f, 0.25f, 1.0f), 1e-6f));
        EXPECT_THAT(instance.getHitVelocity(context), IsNear(Vector(6, 0, 0), 1e-5f));
        // The bias of 0.5 is in cells of 2 world units, so the point moves 1 unit against the
        // normal, from z = 32 to 31.
        EXPECT_THAT(instance.getSurfacePoint(context), IsNear(Vector(19, 8, 31), 1e-5f));
    });
}

} // namespace
