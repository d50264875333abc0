// Lighting points on a floor from many fire lights inside a cloud, through the loaded bridge.

#include "bench/harness.h"
#include "bench/scenes.h"
#include "krael/shade_context.h"
#include "max/lights/diffuse_brdf.h"
#include "max/lights/fire_lights_max.h"
#include "maxsdk/core.h"

#include <random>

namespace {

constexpr int kCells = 64;
constexpr int kPoints = 200;

std::vector<FireLightProps> lightsInTheCloud(int count)
{
    // The fixed seed repeats the lights from run to run, and makes the list of 100 the same as the
    // first 100 of the list of 10,000.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> across(-25.0f, 25.0f);
    std::vector<FireLightProps> lights(count);
    for (FireLightProps& light : lights)
        light = {{1.0f, 0.5f, 0.1f}, {across(random), across(random), 50.0f + across(random)}, 2.0f};
    return lights;
}

double timeLighting(FireLightsKraelMax& lights, KUtils::KraelContext& context, int lightCount)
{
    constexpr KUtils::Vector kUp{0.0f, 0.0f, 1.0f};
    // Set before the clock starts, so that the lighting alone is timed.
    lights.setLights(lightsInTheCloud(lightCount));
    return Bench::time([&] {
        for (int i = 0; i < kPoints; ++i) {
            // The points form 20 columns by 10 rows on the floor: i = 0 gives (-80, -80) and i =
            // 199 gives (72, 64).
            const KUtils::Vector point{float(i % 20) * 8.0f - 80.0f, float(i / 20) * 16.0f - 80.0f, 0.0f};
            context.setHit({.point = point, .normal = kUp, .geometricNormal = kUp}, KUtils::HitKind::Surface);
            KUtils::DiffuseBRDF white;
            benchmark::DoNotOptimize(static_cast<KUtils::KRenderLight&>(lights).computeLighting(context, white, false));
        }
    });
}

/// Borrows the context of the first ray.
class Measurement final : public Atmospheric {
public:
    void Shade(ShadeContext& shadeContext, const Point3&, const Point3&, Color&, Color&) override
    {
        // The exchange returns the old value, so the first call measures and later ones leave at
        // once, without overwriting the result.
        if (std::exchange(started_, true))
            return;
        KUtils::KraelContext& context = KUtils::KraelShadeContext::from(shadeContext)->getKraelContext();
        // An unchecked cast: light 0 of the scene must be the fire lights of the simulator.
        auto& lights = static_cast<FireLightsKraelMax&>(*shadeContext.Light(0));
        // A ratio of 100 would mean a cost that grows linearly with the number of lights; a lower
        // one means that it grows more slowly.
        result =
            Bench::nanosecondsEach(timeLighting(lights, context, 10'000), timeLighting(lights, context, 100), kPoints);
    }

    Bench::Result result{};

private:
    bool started_ = false;
};

Bench::Result fireLights()
{
    CacheWriter::Frame frame({kCells, kCells, kCells});
    frame.standOnOrigin(100.0f / kCells);
    frame.addGrid(GridChannels::ChSmoke, Bench::cloud(kCells, 0.85f));
    CacheWriter::write(Bench::scratchDir() / "cloud.ovr", frame);

    // Without a cutoff, so that every light is weighed at every point.
    Cli::Scene scene(Bench::sceneFile(R"(
        image = { width = 1, height = 1, samples = 1 }
        camera = { position = [0, -200, 0], look_at = [0, -300, 0] }
        [[simulator]]
        name = "cloud"
        cache = "cloud.ovr"
        params = { smoketransp = 0.9, al_enable = true, subdivs = 4, al_cutoff = 0 }
    )"));
    // Added before the render, which calls Shade() and so fills the result; it is therefore read
    // after render() and not earlier.
    auto* measurement = new Measurement;
    GetCOREInterface()->AddAtmosphere(measurement);
    scene.seek(0);
    Bench::render(scene);
    return measurement->result;
}

const Bench::Registration registered[] = {{"fire-lights", fireLights}};

} // namespace
