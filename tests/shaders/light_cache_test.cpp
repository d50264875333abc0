/*
 * Checks the cache that stores light per grid cell, and the pictures of lit volumes with and
 * without it. A light with a known formula is put into the scene, and lookups between cells are
 * compared with that formula while the light counts how often it is asked. Further cases feed the
 * cache extreme values, NaNs and failed allocations, where the light must still come out right.
 * The parameterized tests then render whole images or single pixels and compare them across thread
 * counts or with integrals.
 */
#include "krael/render_light.h"
#include "kutils/brdf_sampler.h"
#include "tests/shaders/scene_volume.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"
#include "volume/light_cache.h"

#include <bit>
#include <cstring>

using namespace TestSupport;
using KUtils::KraelContext;
using KUtils::RenderElementType;
using KUtils::Vector;

namespace {

/// A plug-in light whose strength is a formula of the lit point. It casts no shadows.
class FormulaLight final : public LightObject, private ObjLightDesc, private KUtils::KRenderLight {
public:
    using LightObject::operator new;
    using LightObject::operator delete;

    static FormulaLight& add(Field strength)
    {
        // The raw pointer is handed to a scene node, and callers get only a reference for reading
        // the counter.
        auto* light = new FormulaLight(std::move(strength));
        GetCOREInterface()->CreateObjectNode(light);
        return *light;
    }

    // A plain counter without synchronization, meant for tests that do their lookups on one
    // thread.
    int calls = 0;

private:
    explicit FormulaLight(Field strength) : ObjLightDesc(nullptr), strength_(std::move(strength)) {}

    ObjLightDesc* CreateLightDesc(INode*) override { return this; }
    // The cast moves the pointer to the `KRenderLight` base before it turns into `void*`.
    // Returning `this` directly would give the address of the whole object, which need not be the
    // same.
    void* GetInterface(Interface_ID) override { return static_cast<KRenderLight*>(this); }

    KUtils::Color computeLighting(KraelContext& context, KUtils::BRDFSampler& brdf, bool) override
    {
        ++calls;
        // Both colours are equal, which is what keeps this light free of shadows. The BRDF gets
        // them by name, so each needs a variable of its own.
        KUtils::Color shadowed(strength_(context.hit.point));
        KUtils::Color unshadowed = shadowed;
        return brdf.eval(context, {0, 0, 1}, shadowed, unshadowed, 1e18f, KUtils::BRDFComponent::Diffuse);
    }

    Field strength_;
};

class LightCache : public EmptySceneTest {
protected:
    // `volume` has an initializer of its own and is therefore complete before this body runs.
    LightCache() { volume.flags.set(VolumeFlag::LightCache); }

    // Hands `body` a function that returns the green part of a cache lookup. It refers to the
    // context and the illuminator on this stack, so it must not be kept after `body` returns.
    void withLookup(const std::function<void(const std::function<float(const Vector&)>&)>& body)
    {
        volume.withContext(downwardRay(), [&](KraelContext& context) {
            VolumeShaderKrael::IlluminatorKrael illuminator(context, true);
            illuminator.setVolume(&volume);
            body([&](const Vector& point) { return volume.lightCache->lookup(volume, point, illuminator).g; });
        });
    }

    SceneVolume& volume = SceneVolume::add(Mode::Geometry);
};

TEST_F(LightCache, ReproducesLinearLightAndLightsEachCellOnce)
{
    // Interpolation between cells reproduces a linear function exactly, so any larger difference
    // comes from a wrong weight or a wrong cell.
    const auto linear = [](const Vector& p) { return 1.0f + 0.1f * p.x + 0.2f * p.y + 0.3f * p.z; };
    const FormulaLight& light = FormulaLight::add(linear);
    withLookup([&](const auto& lookup) {
        for (const float subred : {0.0f, 0.9f}) {
            volume.params.subred = subred;
            // Without the reset, the second round would read the cells lit in the first and the
            // count below would be too low.
            volume.lightCache->reset();
            for (const Vector point :
                 {Vector(3.25f, 4.5f, 5.75f), Vector(3.5f, 4.1f, 5.0f), Vector(15.0f, 15.0f, 0.5f)})
                EXPECT_NEAR(lookup(point), 0.25f * linear(point), 1e-4f);
        }
    });
    // The first point lies between eight cells. The second needs only cells among those eight, as
    // its z is exactly 5. The third is whole in x and y, so only the cells at z = 0 and z = 1
    // matter. That makes 10 evaluations per round, and cells of zero weight must not be lit.
    EXPECT_EQ(light.calls, 2 * (8 + 2));
}

TEST_F(LightCache, APointBesideABlindingCellIsLitDirectly)
{
    // The cell at (4, 4, 4) is one of the eight around the point at 3.5. Blended in, it would
    // swamp the other seven, while the light at the point itself is 1.
    FormulaLight::add([](const Vector& p) { return p == Vector(4.0f) ? 1e30f : 1.0f; });
    withLookup([&](const auto& lookup) { EXPECT_FLOAT_EQ(lookup(Vector(3.5f)), 0.25f); });
}

// A NaN in a user's grid reaches the cached red through the self-illumination map. Whatever its bits, the cell must
// read as lit afterwards, neither as unlit nor as still being written by some thread.
TEST_F(LightCache, ACellWhoseRedIsNotANumberIsLitOnce)
{
    const FormulaLight& light = FormulaLight::add(constant(1.0f));
    volume.params.selfShadowLights = true;
    volume.selfIllumMapSize = volume.gridSize;
    // Both patterns are NaNs, but their bits differ, and comparing floats cannot tell them apart.
    for (const uint32_t nanBits : {0x7fc00000u, 0xffffffffu}) {
        const KUtils::Color notANumber(std::bit_cast<float>(nanBits), 0.0f, 0.0f);
        volume.selfIllumMap = makeChannel<KUtils::Color>(volume.gridSize, [&](auto) { return notANumber; });
        withLookup([&](const auto& lookup) {
            // Drops the cells that were lit with the previous pattern.
            volume.lightCache->reset();
            const int before = light.calls;
            for (int pass = 0; pass < 2; ++pass)
                EXPECT_FLOAT_EQ(lookup(Vector(3.5f)), 0.25f) << std::hex << nanBits;
            // Eight evaluations for two passes: the first lights the eight surrounding cells and
            // the second only reads them. The lookup returns green, so the NaN in red does not
            // reach the value compared.
            EXPECT_EQ(light.calls - before, 8) << std::hex << nanBits;
        });
    }
}

TEST_F(LightCache, ShortageOfMemoryIsReportedAndLeavesDirectLighting)
{
    FormulaLight::add(constant(1.0f));
    withLookup([&](const auto& lookup) {
        const LogCapture log;
        // Armed after the log capture, so that nothing the capture allocates can use up the
        // failure. It stays armed during the lookup below.
        const FailAllocation failure(1);
        EXPECT_FALSE(volume.lightCache->allocateGridLightCache(volume, volume.gridSize));
        EXPECT_THAT(log.text(), testing::HasSubstr("Not enough memory for the Volume Light Cache! Requested 4096\n"));
        EXPECT_FLOAT_EQ(lookup(Vector(3.5f)), 0.25f);
    });
}

TEST_F(LightCache, AsksForNoHugePages)
{
    // Cells are lit only where marches sample, so most of a large cache is never written and need never be backed.
    withLookup([&](const auto&) {
        const std::int64_t before = Host::Heap::hugePageHints();
        ASSERT_TRUE(volume.lightCache->allocateGridLightCache(volume, {256, 256, 64}));
        EXPECT_EQ(Host::Heap::hugePageHints(), before);
    });
}

// Runs each test for two ways of marching, each with the light cache off and on. The second value
// of the parameter is the cache.
class LitVolume : public EmptySceneTest, public testing::WithParamInterface<std::tuple<Mode, bool>> {
protected:
    LitVolume()
    {
        volume.flags.set(VolumeFlag::LightCache, std::get<1>(GetParam()));
        volume.params.subred = 0.5f;
        volume.params.simpleColor = KUtils::Color(0.5f);
    }

    SceneVolume& volume = SceneVolume::add(std::get<0>(GetParam()));
};

INSTANTIATE_TEST_SUITE_P(, LitVolume,
                         testing::Combine(testing::Values(Mode::Atmospheric, Mode::Geometry), testing::Bool()));

TEST_P(LitVolume, ThePictureDoesNotDependOnTheThreads)
{
    volume.flags.set(VolumeFlag::Jitter);
    volume.params.rendstep = volume.params.rendshadstep = 2.0f;
    addBox({{-50, -50, -2}, {50, 50, -1}}, {.reflection = KUtils::Color(0.5f)});

    Krender::RenderJob job;
    job.width = job.height = 48;
    job.camera = {.position = {30, -40, 20}, .lookAt = {8, 8, 0}};
    job.lights = {sunlight({1, 2, -3})};
    job.elements = {{RenderElementType::Shadow, "shadow"}, {RenderElementType::LightSelect, "key"}};
    job.background = KUtils::Color(0.2f);
    job.giBounces = 1;
    job.threads = 1;
    Krender::FrameBuffer alone = render(job);
    job.threads = 8;
    Krender::FrameBuffer shared = render(job);

    // Compares bytes rather than values, so even a difference in the last bit fails. Both images
    // come from the same job and have the same size.
    const auto same = [](auto a, auto b) { return std::memcmp(a.data(), b.data(), a.size_bytes()) == 0; };
    EXPECT_TRUE(same(alone.picture(), shared.picture()));
    EXPECT_TRUE(same(alone.element(0), shared.element(0)));
    EXPECT_TRUE(same(alone.element(1), shared.element(1)));
}

TEST_P(LitVolume, ElementsSplitTheLightAsTheIntegralsDo)
{
    const float alpha = 1.0f - kSlab;
    // Light from above crosses the same smoke as the view ray, so the product of both
    // transmittances is integrated: (1 - T * T) / 2. With T = 0.185 this gives 0.25 * 0.483 =
    // 0.121.
    const float fromAbove = 0.25f * (1.0f - kSlab * kSlab) / 2.0f;
    // Light from below and the view ray together always cross the whole slab, so every depth
    // contributes T: 0.25 * 0.185 * 1.686 = 0.078.
    const float fromBelow = -0.25f * kSlab * std::log(kSlab);
    // Without shadows each of the two lights would give 0.25 * alpha. What is missing from that
    // sum is the shadow, about 0.407 - 0.199 = 0.209.
    const float shadow = 2.0f * 0.25f * alpha - fromAbove - fromBelow;
    const std::pair<Krender::Element, float> expected[] = {
        {{RenderElementType::Diffuse, ""}, 0.5f * alpha},
        {{RenderElementType::Lighting, ""}, 0.5f * (fromAbove + fromBelow)},
        {{RenderElementType::RawLighting, ""}, fromAbove + fromBelow},
        {{RenderElementType::Shadow, ""}, 0.5f * shadow},
        {{RenderElementType::RawShadow, ""}, shadow},
        {{RenderElementType::LightSelect, "", 0}, 0.5f * fromAbove},
        {{RenderElementType::LightSelect, "", 1}, 0.5f * fromBelow},
        {{RenderElementType::SelfIllumination, ""}, 0.0f},
    };

    Krender::RenderJob job = downwardRay();
    job.lights = {sunlight({0, 0, -1}), sunlight({0, 0, 1})};
    // Elements are added in the order of the table, because the loop below pairs them by index.
    for (const auto& [element, value] : expected)
        job.elements.push_back(element);
    Krender::FrameBuffer image = render(job);
    // The tolerance is relative, so the expected zero of the self-illumination has to be met
    // exactly.
    for (size_t i = 0; i < job.elements.size(); ++i)
        EXPECT_NEAR(image.element(i)[0].color.g, expected[i].second, 0.04f * expected[i].second) << "element " << i;
}

TEST_P(LitVolume, ThinSmokeScattersAnEvenSkyByItsAlbedo)
{
    volume.params.smoketransp = -1e-3f;
    volume.params.rendstep = volume.params.rendshadstep = 0.99f;
    Krender::RenderJob job = downwardRay();
    job.background = KUtils::kWhite;
    job.giBounces = 1;
    job.elements = {{RenderElementType::GI, ""}};
    const Krender::Pixel gi = render(job).element(0)[0];
    // In smoke this thin, light is hardly weakened on its way, so the scattered part is the albedo
    // of 0.5 times the opacity.
    EXPECT_NEAR(gi.color.g, 0.5f * gi.alpha, 0.02f * gi.alpha);

    volume.renderFlags.clear(RenderFlag::ReceivesGI);
    EXPECT_EQ(render(job).element(0)[0].color.g, 0.0f);
}

} // namespace
