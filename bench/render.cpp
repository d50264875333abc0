// Whole renders of a lit 256^3 cloud through the loaded bridge. Loading the cache is not timed.

#include "bench/harness.h"
#include "bench/scenes.h"

namespace {

constexpr int kCells = 256;

/// The lit cloud's smoke, standing on the origin.
CacheWriter::Frame cloudFrame()
{
    CacheWriter::Frame frame({kCells, kCells, kCells});
    frame.standOnOrigin(100.0f / kCells);
    frame.addGrid(GridChannels::ChSmoke, Bench::cloud(kCells, 0.85f), {.qualityBits = 12, .blocks = 32});
    return frame;
}

const std::filesystem::path& cloudFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = Bench::scratchDir() / "cloud.ovr";
        CacheWriter::write(file, cloudFrame());
        return file;
    }();
    return path;
}

/// The cloud as a simulation leaves it, with the velocity that turned it about its axis, which no render here reads.
const std::filesystem::path& movingCloudFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = Bench::scratchDir() / "moving_cloud.ovr";
        CacheWriter::Frame frame = cloudFrame();
        constexpr float kAxis = 0.5f * kCells;
        constexpr CacheWriter::Coding kVelocity{.qualityBits = 8, .blocks = 32};
        frame.addGrid(
            GridChannels::ChVelX, [](int, int y, int) { return kAxis - float(y); }, kVelocity);
        frame.addGrid(
            GridChannels::ChVelY, [](int x, int, int) { return float(x) - kAxis; }, kVelocity);
        frame.addGrid(
            GridChannels::ChVelZ, [](int, int, int) { return 10.0f; }, kVelocity);
        frame.velocityScale = 1.0f / 30.0f;
        CacheWriter::write(file, frame);
        return file;
    }();
    return path;
}

Cli::SceneFile cloudScene(const std::vector<std::string>& assignments, const char* cache = "cloud.ovr")
{
    cloudFile();
    return Bench::sceneFile(R"(
        image = { width = 1280, height = 720 }
        camera = { position = [40, -220, 70], look_at = [0, 0, 50], fov = 42 }
        light = [{ direction = [0.6, 0.4, -0.7] }]
        simulator = [{ name = "cloud", cache = ")" +
                                std::string(cache) +
                                R"(", params = { earg = 0, smoketransp = 0.9 } }]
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

/// As cindra-render renders a frame, with the light cache on by default.
Bench::Result renderMemory()
{
    constexpr double kAllowance = 64 << 20;
    movingCloudFile();
    Cli::SceneFile file = cloudScene({}, "moving_cloud.ovr");
    const double peak = Bench::peakMemory([&] {
        Cli::Scene scene(std::move(file));
        scene.seek(0);
        scene.emptyVolumes();
        scene.unseenContents();
        Bench::render(scene);
    });
    // The smoke, which alone is rendered, and the light cache, whose cells of 12 bytes take memory once written.
    constexpr double kCellCount = double(kCells) * kCells * kCells;
    constexpr double kNeeded = kCellCount * (sizeof(float) + 12);
    return Bench::megabytes(peak, double(file_size(movingCloudFile())) + kNeeded + kAllowance);
}

const Bench::Registration registered[] = {{"render-scaling", renderScaling},
                                          {"light-cache", lightCache},
                                          {"geometry-mode", geometryMode},
                                          {"render-memory", renderMemory}};

} // namespace
