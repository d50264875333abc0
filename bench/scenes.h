#pragma once

// For benchmarks that render whole scenes. Link `scene_files` and `cachewriter`.

#include "bench/harness.h"
#include "host/cachewriter/cache_writer.h"
#include "host/cli/scene.h"

#include <chrono>
#include <limits>
#include <utility>

namespace Bench {

/// The density of a lumpy ball in a grid of `cells`^3. At radius 1 it touches the walls.
inline auto cloud(int cells, float radius)
{
    return [=](int x, int y, int z) {
        const KUtils::Vector p = CDRUtils::Vec3i{x, y, z}.toVector() * (2.0f / float(cells)) - KUtils::Vector(1.0f);
        const float lumps = std::sin(11 * p.x + 2 * p.y) * std::sin(9 * p.y - 3 * p.z) * std::sin(13 * p.z + p.x);
        return std::clamp(3.0f * (1.0f - p.length() / radius + 0.15f * lumps), 0.0f, 1.0f);
    };
}

/// Caches are looked for in `scratchDir()`, which also takes the bridge's log. `assignments` are those of --set.
inline Cli::SceneFile sceneFile(const std::string& toml, const std::vector<std::string>& assignments = {})
{
    setenv("SystemDrive", scratchDir().c_str(), 1);
    Cli::SceneFile file{Cli::Value::parse(toml, "scene"), scratchDir()};
    for (const std::string& assignment : assignments)
        file.set(assignment);
    return file;
}

inline void render(Cli::Scene& scene)
{
    Krender::FrameBuffer frameBuffer(scene.job());
    Krender::RenderMonitor silent;
    if (scene.render(frameBuffer, silent) != Krender::RenderStatus::Finished)
        throw std::runtime_error("the render did not finish");
}

/// Seconds for preparing and rendering frame 0 once its cache is loaded, on `threads` (0 for all).
inline double timeOneRender(const Cli::SceneFile& file, int threads)
{
    Cli::Scene scene(file);
    scene.job().threads = threads;
    scene.seek(0);
    const auto start = std::chrono::steady_clock::now();
    render(scene);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The best of three fresh scenes.
inline double timeRender(const Cli::SceneFile& file, int threads = 0)
{
    double best = INFINITY;
    for (int run = 0; run < 3; ++run)
        best = std::min(best, timeOneRender(file, threads));
    return best;
}

/// The best of three fresh scenes of each of two renders, which take turns, so that a machine whose speed drifts
/// favours neither.
inline std::pair<double, double> timeRendersInTurn(const Cli::SceneFile& ours, int ourThreads,
                                                   const Cli::SceneFile& reference, int referenceThreads)
{
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::pair best(kNone, kNone);
    for (int run = 0; run < 3; ++run) {
        best.first = std::min(best.first, timeOneRender(ours, ourThreads));
        best.second = std::min(best.second, timeOneRender(reference, referenceThreads));
    }
    return best;
}

} // namespace Bench
