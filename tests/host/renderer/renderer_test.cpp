/*
 * Builds small scenes whose pixels can be worked out by hand, renders them and compares colour or
 * coverage with that number. Later tests count callbacks to see how an abort or an exception ends
 * a render, and look up the exports that plug-ins search for.
 */
#include "kutils/exception.h"
#include "tests/support/render.h"

#include <gmock/gmock.h>

#include <atomic>

using namespace TestSupport;
using Krender::RenderStatus;
using KUtils::kBlack;
using KUtils::kWhite;

namespace {

using RayTracer = EmptySceneTest;

const KUtils::Box kFloor{{-100, -100, -1}, {100, 100, 0}};

TEST_F(RayTracer, LightsFallOffByCosineAndDistanceAndCastShadows)
{
    addBox(kFloor, {.diffuse = KUtils::Color(0.5f)});
    Krender::RenderJob job = singleRay({0, -1, 1}, {0, 1, -1});
    // The ray meets the floor at the origin, and each light has a colour channel to itself. The
    // first falls at a cosine of 4 / 5 = 0.8; the second is 10 straight overhead and decays to the
    // square of 5 / 10, 0.25.
    job.lights = {{.direction = {3, 0, -4}, .color = {1, 0, 0}},
                  {.kind = Krender::Light::Kind::Point, .position = {0, 0, 10}, .color = {0, 1, 0}, .decayRadius = 5}};
    EXPECT_NEAR(renderPixel(job).color.r, 0.5f * 0.8f, 1e-4f);
    EXPECT_NEAR(renderPixel(job).color.g, 0.5f * 0.25f, 1e-4f);

    // Seen from the origin, the directional light crosses z = 20 at x = -15, inside the roof,
    // while the point light at z = 10 stays below it.
    INode* roof = addBox({{-50, -50, 20}, {50, 50, 21}});
    EXPECT_EQ(renderPixel(job).color.r, 0.0f);
    EXPECT_GT(renderPixel(job).color.g, 0.1f) << "the point light is under the roof";
    roof->SetCastShadows(false);
    EXPECT_GT(renderPixel(job).color.r, 0.3f);
}

TEST_F(RayTracer, TheImageIsUprightAndSpansTheFieldOfView)
{
    addBox({{5, 0, 0}, {10, 0.01f, 5}}); // The top right cell of a 20 by 10 view.
    Krender::RenderJob job;
    job.width = 4;
    job.height = 2;
    // From 10 units away, 90 degrees span 20 units, so each of the 4 by 2 pixels covers 5 by 5.
    // The second camera has to frame the same area.
    for (const Krender::Camera camera : {Krender::Camera{{0, -10, 0}, {}, 90.0f}, {{0, -10, 0}, {}, 40.0f, 20.0f}}) {
        job.camera = camera;
        std::vector<float> alphas;
        for (Krender::FrameBuffer image = render(job); const Krender::Pixel& pixel : image.picture())
            alphas.push_back(pixel.alpha);
        // The top row comes first: the box fills its last pixel, index 3, and no other.
        EXPECT_THAT(alphas, testing::ElementsAre(0, 0, 0, 1, 0, 0, 0, 0));
    }
}

TEST_F(RayTracer, GIWeighsTheSkyByTheCosine)
{
    // A black ball that spans 30 degrees around the zenith hides a quarter of the light.
    addBox(kFloor, {.diffuse = kWhite});
    // The sine of the ball's half angle is 10 / 20, and the cosine-weighted light loses the square
    // of that, 0.25.
    addMesh(MakeSphereMesh({0, 0, 20}, 10, 64), {.diffuse = kBlack});
    Krender::RenderJob job = singleRay({0, -1, 1}, {0, 1, -1});
    job.background = kWhite;
    job.giBounces = 1;
    job.samples = 10000;
    EXPECT_NEAR(renderPixel(job).color.g, 0.75f, 0.015f);
}

TEST_F(RayTracer, APaneOfGlassReflectsByFresnelAndLosesNothing)
{
    addBox(kFloor, {.refraction = kWhite, .ior = 1.5f});
    Krender::RenderJob job = singleRay({1, 2, 10}, {0, 0, -1});
    job.background = kWhite;
    job.elements = {{KUtils::RenderElementType::Reflection, ""}};
    Krender::FrameBuffer image = render(job);
    EXPECT_NEAR(image.picture()[0].color.g, 1.0f, 0.003f);
    // At normal incidence the reflected share is the square of (1.5 - 1) / (1.5 + 1), which is
    // 0.04.
    EXPECT_NEAR(image.element(0)[0].color.g, 0.04f, 1e-4f);
}

TEST_F(RayTracer, AMovingMeshCoversAPixelForItsShareOfTheShutter)
{
    INode* node = addBox({{0, -1, 0}, {1, 1, 1}});
    // The box moves 4 units per frame and is 1 wide, so it covers x = 0.5 for a quarter of a
    // frame, centred on time 0.
    node->SetNodeTM(-GetTicksPerFrame(), TransMatrix({-4, 0, 0}));
    node->SetNodeTM(GetTicksPerFrame(), TransMatrix({4, 0, 0}));
    Krender::RenderJob job = singleRay({0.5f, 0, 10}, {0, 0, -1});
    job.motionBlur = true;
    job.shutterDuration = 1.0f;
    job.samples = 100;
    // Independent random times would scatter by about 0.043 over 100 samples; a tolerance of about
    // one sample needs them spread evenly.
    EXPECT_NEAR(renderPixel(job).alpha, 0.25f, 0.011f);
}

TEST_F(RayTracer, AnAbortOrAnExceptionEndsOnlyTheRunningRender)
{
    std::function<void()> misbehave;
    std::atomic<int> rays = 0;
    Effect::add([&](auto&&...) {
        if (++rays == 10)
            misbehave();
    });
    Krender::RenderJob job;
    job.width = job.height = 64;
    // One thread keeps the ray count exact and the callback from running twice at once.
    job.threads = 1;
    Krender::FrameBuffer image(job);
    MessageLog messages;
    const auto renderWith = [&](std::function<void()> action) {
        rays = 0;
        misbehave = std::move(action);
        return Krender::render(job, image, messages);
    };

    EXPECT_EQ(renderWith([] { KUtils::getKraelProgressCallback()->setAbort(true); }), RenderStatus::Aborted);
    EXPECT_EQ(rays, 10);
    // The abort before must not carry over, or this render would end as Aborted too.
    EXPECT_EQ(renderWith([] { throw KUtils::ExceptionMsg("100%% full"); }), RenderStatus::Failed);
    // The doubled percent sign is resolved once, and the aborted render has logged nothing.
    EXPECT_THAT(messages.lines, testing::ElementsAre("100% full"));
    EXPECT_EQ(renderWith([] {}), RenderStatus::Finished);
    EXPECT_EQ(KUtils::getRenderGlobalContext(), nullptr);
}

TEST_F(RayTracer, AnAbortRaisedBeforeTheRenderEndsItsSetUpAtOnce)
{
    struct CountedMesh final : TriObject {
        CountedMesh(int& begun, int& prepared)
            : TriObject(MakeBoxMesh({{0, 0, 0}, {1, 1, 1}})), begun(begun), prepared(prepared)
        {}
        void RenderBegin(TimeValue) override { ++begun; }
        Object* ConvertToType(TimeValue t, Class_ID type) override
        {
            ++prepared;
            return TriObject::ConvertToType(t, type);
        }
        int& begun;
        int& prepared;
    };
    struct AbortingMonitor final : Krender::RenderMonitor {
        bool wantsAbort() override { return true; }
    };

    constexpr int kNodes = 1000;
    int begun = 0;
    int prepared = 0;
    for (int i = 0; i < kNodes; ++i)
        GetCOREInterface()->CreateObjectNode(new CountedMesh(begun, prepared));
    Krender::RenderJob job;
    job.width = job.height = 4;
    Krender::FrameBuffer image(job);
    AbortingMonitor monitor;
    EXPECT_EQ(Krender::render(job, image, monitor), RenderStatus::Aborted);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(begun, kNodes); // So that each hears the end too.
}

TEST_F(RayTracer, PlugInsFindItsModuleAndItsDecoratedExports)
{
    Krender::installRenderer();
    const ClassEntry* entry = GetCOREInterface()->FindClassEntry(SClass_ID::Renderer, KUtils::kRendererClassId);
    ASSERT_TRUE(entry && entry->module);
    // GetProcAddress matches the whole decorated name, so a changed signature on the export would
    // make this fail.
    EXPECT_TRUE(GetProcAddress(entry->module, KUtils::kGetKraelProgressCallbackName));
    EXPECT_TRUE(GetProcAddress(entry->module, KUtils::kGetRenderGlobalContext2Name));
}

} // namespace
