// The lights of the loaded bridge, given by hand and asked from inside a render.

#include "krael/shade_context.h"
#include "kutils/render_channel_results.h"
#include "max/conversions.h"
#include "max/lights/diffuse_brdf.h"
#include "max/lights/fire_lights_max.h"
#include "max/main_plugin/host_fire_light.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/render.h"
#include "tests/support/test_volume.h"

#include <cstring>
#include <random>

namespace {

using KUtils::HitKind;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::kWhite;
using KUtils::Vector;
using TestSupport::IsNear;
using Lights = std::vector<FireLightProps>;

constexpr Vector kUp{0, 0, 1};
// Far enough to the side of the slab that its smoke does not dim the lights, so the tests can
// expect exact sums.
constexpr Vector kInTheOpen{500, 0, 0};

// Gives the same lights on each run: colour components in [0, 1), sizes in [1, 2), positions in a
// cube of side `spread` around the centre. The draws stand in braces, which fixes their order of
// evaluation; as arguments in parentheses they could be drawn in another order by another
// compiler.
Lights scatteredLights(int count, const Vector& center, float spread)
{
    std::mt19937 random(7);
    // Keeps the upper 24 of 32 bits, as many as a float holds exactly, so that the result cannot
    // round up to 1.
    const auto next = [&] { return float(random() >> 8) * 0x1p-24f; };
    Lights lights(count);
    for (FireLightProps& light : lights)
        light = {{next(), next(), next()},
                 center + Vector{next() - 0.5f, next() - 0.5f, next() - 0.5f} * spread,
                 1 + next()};
    return lights;
}

/// Lambert's law with quadratic decay, for a point that faces up.
KUtils::Color directSum(const Lights& lights, const Vector& point)
{
    KUtils::Color sum = kBlack;
    for (const FireLightProps& light : lights) {
        const Vector offset = light.position - point;
        // The distance is not limited to the light's radius here, so this holds only for lights
        // that lie farther from the point than their own size. The cosine is just z because the
        // normal is kUp.
        sum += light.color * (std::max(normalize(offset).z, 0.0f) * KUtils::sqr(light.size) / offset.lengthSqr());
    }
    return sum;
}

/// The scene is a slab of smoke that does not burn, so the lights are only those that a test sets.
struct FireLights : TestSupport::PluginTest {
    /// Runs `body` while a camera ray is being shaded.
    void whileRendering(const std::function<void()>& body)
    {
        bool ran = false;
        probe->onRay = [&](ShadeContext& asked) {
            // The probe calls this for further rays too, but only the first one runs the body. The
            // flag is set before the body starts.
            if (std::exchange(ran, true))
                return;
            // These pointers belong to the render in progress, so the tests use them only inside
            // the body.
            shadeContext = &asked;
            context = &KUtils::KraelShadeContext::from(asked)->getKraelContext();
            INode* helper = simulator.shaders[0]->getData().fireLightNodes[0];
            lights = static_cast<HostFireLight*>(helper->GetObjectRef())->descriptor;
            // Without a cutoff no faint light is dropped, and results can be compared with full
            // sums. Tests that replace the settings as a whole have to set it again.
            lights->settings.cutoff = 0;
            standAt(kInTheOpen);
            body();
        };
        Krender::FrameBuffer frameBuffer(job);
        status = Krender::render(job, frameBuffer, messages);
        // If no ray was shaded, the body and all its expectations would be skipped unnoticed.
        EXPECT_TRUE(ran);
    }

    // Needs the context, so it can be called only from within whileRendering. A null volume makes
    // the point a surface hit; otherwise the address tells which volume the point is in.
    void standAt(const Vector& point, const Vector& normal = kUp, const void* volume = nullptr)
    {
        context->setHit({.object = volume, .point = point, .normal = normal, .geometricNormal = normal},
                        volume ? HitKind::Volume : HitKind::Surface);
    }

    KUtils::KRenderLight& rendererSide() { return *lights; }

    KUtils::Color lighting()
    {
        KUtils::DiffuseBRDF white;
        return rendererSide().computeLighting(*context, white, false);
    }

    MainPlugin::Simulator& simulator =
        addSimulator(TestSupport::makeSlab(), {{"al_enable", true}, {"subdivs", 0}, {"selfshadow", 1}});
    TestSupport::RenderProbe* probe = new TestSupport::RenderProbe;
    ShadeContext* shadeContext = nullptr;
    KraelContext* context = nullptr;
    FireLightsKraelMax* lights = nullptr;
    TestSupport::MessageLog messages;
};

TEST(LightPacks, HoldEveryLightOnceInsideTheirBounds)
{
    // 101 lights still fit one pack and 102 do not. For 1000, three halvings leave 125 in each,
    // still too many, and a fourth gives the 16 packs. No lights give no packs.
    for (const auto& [count, packCount] : {std::pair(0, 0), {101, 1}, {102, 2}, {1000, 16}}) {
        SCOPED_TRACE(count);
        const Lights given = scatteredLights(count, {}, 100);
        CDRUtils::CdrArray<FireLightProps> lights;
        CDRUtils::CdrArray<FireLightPack> packs;
        // Building the packs reorders the lights, so they are compared with the given ones as a
        // permutation, not in sequence.
        ASSERT_TRUE(lights.assign(given) && buildLightPacks(lights, packs));
        EXPECT_EQ(packs.count(), packCount);
        EXPECT_TRUE(
            std::ranges::is_permutation(lights, given, {}, &FireLightProps::position, &FireLightProps::position));

        // Not reset between packs: each pack must start where the last one ended, and the final
        // check against the count then proves that no light is left out or held twice.
        int next = 0;
        for (const FireLightPack& pack : packs) {
            EXPECT_EQ(pack.first, next);
            const Vector extent = pack.bounds.pmax - pack.bounds.pmin;
            // The lights fill a cube of volume 1e6, and a pack may take up to 1.5 times its equal
            // share: 93750 for 16 packs.
            EXPECT_LT(extent.x * extent.y * extent.z, 1.5e6f / float(packCount)) << "packs must divide the space";
            for (; next < pack.first + pack.count; ++next) {
                const FireLightProps& light = lights[next];
                // Clamping a position to the bounds leaves it unchanged only if it lies inside
                // them.
                EXPECT_EQ(maxPerAxis(pack.bounds.pmin, minPerAxis(pack.bounds.pmax, light.position)), light.position);
                EXPECT_TRUE(light.color.mean() <= pack.maxBrightness && light.size <= pack.maxSize);
            }
        }
        EXPECT_EQ(next, count);
    }
}

TEST_F(FireLights, OneLightFollowsItsDecay)
{
    // The offset (6, 0, 8) has length 10 and cosine 0.8, and the light's size is 2: quadratic
    // decay gives 0.8 * 4 / 100 = 0.032, linear 0.8 * 2 / 10 = 0.16. At distance 1 the quadratic
    // formula would give 4, but within the radius the light is not amplified. The last light is
    // below the surface.
    const struct {
        LightDecay decay;
        Vector offset;
        float expected;
    } cases[] = {
        {LightDecay::Quadratic, {6, 0, 8}, 0.8f * 4 / 100},
        {LightDecay::Linear, {6, 0, 8}, 0.8f * 2 / 10},
        {LightDecay::None, {6, 0, 8}, 0.8f},
        {LightDecay::Quadratic, {0, 0, 1}, 1}, // Within the radius.
        {LightDecay::Quadratic, {6, 0, -8}, 0},
    };
    whileRendering([&] {
        for (const auto& [decay, offset, expected] : cases) {
            lights->setLights(Lights{{kWhite, kInTheOpen + offset, 2}});
            lights->settings.decay = decay;
            EXPECT_THAT(lighting(), IsNear(KUtils::Color(expected), 1e-5f));

            // A material of 3ds Max gets the same.
            Color color;
            Point3 direction;
            float dotNL = 0, diffuse = 0;
            EXPECT_TRUE(shadeContext->Light(0)->Illuminate(*shadeContext, {}, color, direction, dotNL, diffuse));
            // Illuminate hands out the colour and the cosine factor separately, and only their
            // product is comparable. It returns true even for the light below the surface, whose
            // product is 0.
            EXPECT_NEAR(color.g * diffuse, expected, 1e-5f);
        }
    });
}

TEST_F(FireLights, EveryWayOfSamplingAgreesWithTheDirectSum)
{
    // Some whole packs lie behind the surface, and some straddle it.
    Lights all = scatteredLights(1000, kInTheOpen + Vector(20, 0, 80), 80);
    for (const FireLightProps& light : scatteredLights(600, kInTheOpen + Vector(100, 0, -20), 80))
        all.push_back(light);
    const KUtils::Color expected = directSum(all, kInTheOpen);

    whileRendering([&] {
        lights->setLights(all);
        EXPECT_THAT(lighting(), IsNear(expected, 1e-4f * expected.mean()));

        lights->settings.mode = FireLightingMode::Sampled;
        lights->settings.subdivs = 150;
        EXPECT_THAT(lighting(), IsNear(expected, 0.01f * expected.mean()));

        constexpr int kSamples = 20000;
        KUtils::Color mean = kBlack;
        KUtils::LightSampler* sampler = rendererSide().newSampler(*context);
        for (int i = 0; i < kSamples; ++i) {
            // Evenly spaced sample numbers, each in the middle of its step, so 0 and 1 are not
            // used.
            const KUtils::LightContribution arriving = sampler->eval(*context, (float(i) + 0.5f) / kSamples);
            // The sampler has already divided by the chance of picking the light, but leaves the
            // cosine to its caller; with the normal up, that is direction.z.
            mean += arriving.shadowed * (arriving.direction.z / kSamples);
        }
        rendererSide().releaseSampler(*context, sampler);
        EXPECT_THAT(mean, IsNear(expected, 0.01f * expected.mean()));
    });
}

TEST_F(FireLights, TakeAsManySubdivisionsAsCanFinishAndSaySoOnceWhenThatIsFewer)
{
    // The limit of 64 applies to the magnitude and keeps the sign, so -300 becomes -64. The
    // warnings are totals over all rows so far: repeating 1000000 adds none, while the new value
    // -300 adds the second.
    const struct {
        int asked, used;
        int warnings;
    } cases[] = {{64, 64, 0}, {-50, -50, 0}, {1'000'000, 64, 1}, {1'000'000, 64, 1}, {-300, -64, 2}};
    for (const auto& [asked, used, warnings] : cases) {
        set(simulator, {{"subdivs", asked}});
        whileRendering([&] { EXPECT_EQ(lights->settings.subdivs, used) << asked; });
        EXPECT_EQ(timesLogged("[WARNING] \"subdivs\" is "), warnings) << asked;
    }
    EXPECT_EQ(timesLogged("[WARNING] \"subdivs\" is 1000000, beyond what a render can finish with; 64 is used"), 1);
}

TEST_F(FireLights, TheCutoffDropsOnlyWhatIsFainter)
{
    whileRendering([&] {
        lights->setLights(Lights{{kWhite, kInTheOpen + kUp * 10, 1}});
        for (const FireLightingMode mode : {FireLightingMode::Summed, FireLightingMode::Sampled}) {
            // A light of size 1 at distance 10 gives 1 / 100 = 0.01, just above this cutoff and
            // just below the next. Assigning the whole struct also returns the fields not named
            // here to their defaults.
            lights->settings = {.mode = mode, .cutoff = 0.009f, .subdivs = 2};
            EXPECT_NEAR(lighting().g, 0.01f, 1e-4f);
            lights->settings.cutoff = 0.011f;
            EXPECT_EQ(lighting(), kBlack);
        }
    });
}

TEST_F(FireLights, VolumePointsHaveTheirOwnMultiplierAndSurviveALightOnThem)
{
    whileRendering([&] {
        const int otherVolume = 0;
        // The first light gives 1 / 100^2 = 1e-4, which becomes 2 or 3 with the multipliers. The
        // second sits on the point itself, at distance 0, and must add nothing rather than spoil
        // the sum with a division by zero.
        lights->setLights(Lights{{kWhite, kInTheOpen + kUp * 100, 1}, {kWhite, kInTheOpen, 1}});
        for (const FireLightingMode mode : {FireLightingMode::Summed, FireLightingMode::Sampled}) {
            lights->settings = {.mode = mode, .cutoff = 0, .multiplier = 2e4f, .ownVolumeMultiplier = 3e4f};
            standAt(kInTheOpen, kUp, &otherVolume);
            EXPECT_NEAR(lighting().g, 2, 1e-3f);
            // For the shader's own volume, ownVolumeMultiplier replaces the other multiplier; the
            // two are not combined.
            standAt(kInTheOpen, kUp, simulator.shaders[0]->getVolumeShader());
            EXPECT_NEAR(lighting().g, 3, 1e-3f);
        }

        simulator.shaders[0]->getVolumeShader()->params.selfShadowLights = true;
        EXPECT_EQ(lighting(), kBlack) << "the self-illumination map has lit this point already";
    });
}

TEST_F(FireLights, SmokeShadowsThemUnlessTheLightSaysOtherwise)
{
    whileRendering([&] {
        lights->setLights(Lights{{kWhite, {8, 8, 30}, 1}});
        // Without decay and with the light straight above, the unshadowed result is 1, so what
        // arrives is the transmittance of the slab between them.
        lights->settings.decay = LightDecay::None;
        standAt({8, 8, -10});
        EXPECT_NEAR(lighting().g, kSlabTransmittance, 0.004f);

        KUtils::LightSampler* sampler = rendererSide().newSampler(*context);
        EXPECT_NEAR(sampler->eval(*context, 0.5f).shadowed.g, kSlabTransmittance, 0.004f);
        rendererSide().releaseSampler(*context, sampler);

        lights->atmosphereShadows = false;
        EXPECT_EQ(lighting(), kWhite);
    });
}

TEST_F(FireLights, PhotonsCarryThePowerOfEachLight)
{
    whileRendering([&] {
        constexpr int kPhotons = 20000;
        lights->setLights(Lights{{{3, 0, 0}, {-10, 0, 0}, 1}, {{0, 0, 1}, {10, 0, 0}, 3}});
        KUtils::Color power = kBlack;
        Vector drift{};
        const KUtils::ScopedContext photon(context->spawn(kWhite, KUtils::RayFlag::Photon));
        for (int i = 0; i < kPhotons; ++i) {
            ASSERT_TRUE(rendererSide().sampleLight(*photon, 1.0f / kPhotons));
            const bool red = photon->ray.power.r > 0;
            // Photons start on the surface of their light's sphere, so the distance to its centre
            // equals its size. The colour tells which light was picked.
            ASSERT_NEAR((photon->ray.origin - Vector(red ? -10 : 10, 0, 0)).length(), red ? 1 : 3, 1e-4f);
            power += photon->ray.power;
            drift += photon->ray.direction / kPhotons;
        }
        // The power is 2 * colour * size^2: 2 * 3 * 1 for the red light and 2 * 1 * 9 for the blue
        // one. Each photon carries its share, because 1 / kPhotons is passed in.
        EXPECT_THAT(power, IsNear(KUtils::Color(2 * 3, 0, 2 * 9), 0.3f));
        EXPECT_LT(drift.length(), 0.02f);

        lights->setLights(Lights{{kBlack, {}, 1}});
        EXPECT_FALSE(rendererSide().sampleLight(*photon, 1));
    });
}

TEST_F(FireLights, PhotonsLeaveAsOftenAsTheShutterIsOpen)
{
    job.motionBlur = true;
    whileRendering([&] {
        // The shutter takes a quarter of its time to open, and as long to close.
        const_cast<KUtils::RenderSettings&>(context->settings()).shutterEfficiency = 0.75f;
        lights->setLights(Lights{{kWhite, {}, 1}});
        constexpr int kPhotons = 24000;
        std::array<float, 8> counts{};
        const KUtils::ScopedContext photon(context->spawn(kWhite, KUtils::RayFlag::Photon));
        for (int i = 0; i < kPhotons; ++i) {
            ASSERT_TRUE(rendererSide().sampleLight(*photon, 1));
            // The factor just below 8 keeps a time of exactly 1 in the last bin, and at() reports
            // a time outside the shutter instead of writing past the array.
            ++counts.at(size_t(photon->ray.time * 7.9999f));
        }
        // Opening covers the first two bins, whose mean openness is 0.25 and 0.75; closing mirrors
        // them. The sum is 0.25 + 0.75 + 4 + 0.75 + 0.25 = 6, so a fully open bin gets 24000 / 6 =
        // 4000 photons.
        EXPECT_THAT(counts, testing::Pointwise(testing::FloatNear(200),
                                               {1000.f, 3000.f, 4000.f, 4000.f, 4000.f, 4000.f, 3000.f, 1000.f}));
    });
}

TEST_F(FireLights, RenderChannelsGetTheirPartsOfTheLight)
{
    job.elements.assign(4, {KUtils::RenderElementType::Caustics, ""});
    whileRendering([&] {
        lights->FireLightsKrael::addRenderChannel(0);
        ASSERT_TRUE(lights->channels.raw.append(1) && lights->channels.diffuse.append(2) &&
                    lights->channels.specular.append(3));
        lights->setLights(Lights{{kWhite, kInTheOpen + kUp * 10, 1}});
        // The render's own results are set aside while the test writes to fresh ones, and are put
        // back at the end before the fresh ones are deleted.
        KUtils::RenderChannelResults* const own =
            std::exchange(context->channels, context->channelProvider->newResults());
        for (const FireLightingMode mode : {FireLightingMode::Summed, FireLightingMode::Sampled}) {
            lights->settings = {.mode = mode, .cutoff = 0, .subdivs = 2};
            KUtils::DiffuseBRDF gray;
            gray.diffuseColor = KUtils::Color(0.5f);
            rendererSide().computeLighting(*context, gray, false);

            std::array<KUtils::Color, 4> parts;
            std::memcpy(parts.data(), context->channels->extraChannels(), sizeof parts);
            // The light gives 0.01 and the material reflects half. Channel 0 gets the lit total, 1
            // the light without the material, 2 the diffuse part and 3 the specular part, which is
            // zero. Both modes write to the same results, so computing must replace values, not
            // add to them.
            EXPECT_THAT((std::array{parts[0].g, parts[1].g, parts[2].g, parts[3].g}),
                        testing::Pointwise(testing::FloatNear(1e-4f), {0.005f, 0.01f, 0.005f, 0.0f}));
        }
        context->channelProvider->deleteResults(std::exchange(context->channels, own));
    });
}

// The renderer need not share our compiler, so no exception may reach it; and a point without this light's sampler
// goes without its light.
TEST_F(FireLights, ASamplerPoolThatCannotGrowGivesNoSamplerAndAbortsTheRender)
{
    whileRendering([&] {
        lights->setLights(Lights{{kWhite, kInTheOpen + kUp * 10, 1}});
        // Set up after setLights, so that the request refused is the sampler's own.
        const TestSupport::FailAllocation failure(1, true);
        EXPECT_EQ(rendererSide().newSampler(*context), nullptr);
        EXPECT_TRUE(failure.happened());
    });
    EXPECT_EQ(status, Krender::RenderStatus::Aborted);
    EXPECT_EQ(messages.lines, std::vector<std::string>{"[SequenceDetail::Block] Could not allocate memory"});
}

TEST_F(FireLights, WithoutMemoryThereIsAllTheLightOrNone)
{
    const Lights many = scatteredLights(300, kInTheOpen + kUp * 100, 50);
    const KUtils::Color expected = directSum(many, kInTheOpen);
    whileRendering([&] {
        lights->settings.mode = FireLightingMode::Sampled;
        lights->settings.subdivs = 50;
        // Refuses the first request, then the second, and so on, until a round needs fewer than n.
        // That last round is checked too before the loop ends.
        for (int n = 1;; ++n) {
            const TestSupport::FailAllocation failure(n, true);
            const bool set = lights->setLights(many);
            // The return value of setLights decides: true promises the full sum, false means
            // darkness. A partial set of lights would fall between the two and fail; the tolerance
            // only covers the noise of sampling.
            EXPECT_THAT(lighting(), IsNear(set ? expected : kBlack, 0.03f * expected.mean())) << n;
            if (!failure.happened())
                break;
        }
    });
}

} // namespace
