// Whole renders of a lit 256^3 cloud through the loaded bridge. Loading the cache is not timed.

#include "bench/harness.h"
#include "bench/scenes.h"

namespace {

constexpr int kCells = 256;

const std::filesystem::path& cloudFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = Bench::scratchDir() / "cloud.ovr";
        CacheWriter::Frame frame({kCells, kCells, kCells});
        frame.standOnOrigin(100.0f / kCells);
        frame.addGrid(GridChannels::ChSmoke, Bench::cloud(kCells, 0.85f), {.qualityBits = 12, .blocks = 32});
        CacheWriter::write(file, frame);
        return file;
    }();
    return path;
}

Cli::SceneFile cloudScene(const std::vector<std::string>& assignments)
{
    cloudFile();
    return Bench::sceneFile(R"(
        image = { width = 1280, height = 720 }
        camera = { position = [40, -220, 70], look_at = [0, 0, 50], fov = 42 }
        light = [{ direction = [0.6, 0.4, -0.7] }]
        simulator = [{ name = "cloud", cache = "cloud.ovr", params = { earg = 0, smoketransp = 0.9 } }]
    )",
                            assignments);
}

Bench::Result renderScaling()
{
    const auto [eight, one] = Bench::timeRendersInTurn(cloudScene({}), 8, cloudScene({}), 1);
    return Bench::milliseconds(eight, one);
}

Bench::Result lightCache()
{
    const auto [cached, direct] = Bench::timeRendersInTurn(cloudScene({}), 0, cloudScene({"cloud.lightcache=0"}), 0);
    return Bench::milliseconds(cached, direct);
}

Bench::Result geometryMode()
{
    const auto [geometry, atmosphere] =
        Bench::timeRendersInTurn(cloudScene({"cloud.rendMode=1"}), 0, cloudScene({}), 0);
    return Bench::milliseconds(geometry, atmosphere);
}

Bench::Result renderMemory()
{
    constexpr double kAllowance = 64 << 20;
    Cli::SceneFile file = cloudScene({"cloud.lightcache=0"});
    const double peak = Bench::peakMemory([&] {
        Cli::Scene scene(std::move(file));
        scene.seek(0);
        Bench::render(scene);
    });
    const double decoded = double(kCells) * kCells * kCells * sizeof(float);
    return Bench::megabytes(peak, double(file_size(cloudFile())) + decoded + kAllowance);
}

const Bench::Registration registered[] = {{"render-scaling", renderScaling},
                                          {"light-cache", lightCache},
                                          {"geometry-mode", geometryMode},
                                          {"render-memory", renderMemory}};

} // namespace
