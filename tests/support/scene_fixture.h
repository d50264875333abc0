#pragma once

// Renders scene files through the loaded bridge, in the test's own process. Link `scene_files` and `cachewriter`.

#include "host/cachewriter/cache_writer.h"
#include "host/cli/scene.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

namespace TestSupport {

struct Picture {
    Krender::RenderStatus status = Krender::RenderStatus::Failed;
    int width = 0;
    std::vector<Krender::Pixel> pixels;
    std::string errors; ///< What the renderer was told at error level, one message to a line.

    const Krender::Pixel& at(int x, int y) const { return pixels.at(size_t(y) * width + x); }
    const Krender::Pixel& center() const { return at(width / 2, int(pixels.size()) / width / 2); }

    Krender::Pixel mean() const
    {
        Krender::Pixel sum{};
        for (const Krender::Pixel& pixel : pixels)
            sum = {sum.color + pixel.color, sum.alpha + pixel.alpha};
        return {sum.color / float(pixels.size()), sum.alpha / float(pixels.size())};
    }
};

/// The largest difference in any channel of any pixel; infinite when a value is not finite or the sizes differ.
inline float largestDifference(const Picture& a, const Picture& b)
{
    float largest = a.pixels.size() == b.pixels.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const KUtils::Color color = a.pixels[i].color - b.pixels[i].color;
        for (const float difference : {color.r, color.g, color.b, a.pixels[i].alpha - b.pixels[i].alpha})
            largest = std::isnan(difference) ? INFINITY : std::max(largest, std::abs(difference));
    }
    return largest;
}

struct ErrorMonitor : Krender::RenderMonitor {
    void message(KUtils::MessageLevel level, const char* text) override
    {
        if (level == KUtils::MessageLevel::Error)
            errors += std::string(text) + '\n';
    }

    std::string errors;
};

inline Picture renderFrame(Cli::Scene& scene)
{
    ErrorMonitor monitor;
    Krender::FrameBuffer frameBuffer(scene.job());
    const Krender::RenderStatus status = scene.render(frameBuffer, monitor);
    return {status, scene.job().width, {frameBuffer.picture().begin(), frameBuffer.picture().end()}, monitor.errors};
}

/// A puff of hot, swirling smoke in `cells`^3 cells that fill the box from (-8, -8, 0) to (8, 8, 16).
inline CacheWriter::Frame makePuff(int cells = 16, float phase = 0.0f)
{
    const auto smoke = [=](int x, int y, int z) {
        const KUtils::Vector p = CDRUtils::Vec3i{x, y, z}.toVector() * (2.0f / float(cells)) - KUtils::Vector(1.0f);
        return std::max(0.0f, 1.6f - 2.0f * p.length() + 0.3f * std::sin(7.0f * p.x + 5.0f * p.z + phase));
    };
    CacheWriter::Frame frame({cells, cells, cells});
    frame.standOnOrigin(16.0f / float(cells));
    frame.addGrid(GridChannels::ChSmoke, smoke);
    frame.addGrid(GridChannels::ChT, [=](int x, int y, int z) { return 300.0f + 1000.0f * smoke(x, y, z); });
    frame.addGrid(GridChannels::ChVelX, [=](int, int y, int) { return 60.0f - 120.0f * float(y) / float(cells); });
    frame.addGrid(GridChannels::ChVelY, [=](int x, int, int) { return 120.0f * float(x) / float(cells) - 60.0f; });
    frame.addGrid(GridChannels::ChVelZ, [](int, int, int) { return 30.0f; });
    frame.velocityScale = 1.0f / 30.0f;
    return frame;
}

/// A small picture of the puff's box over a lit floor. Append objects to it.
inline const std::string kStage = R"(
image = { width = 32, height = 24, samples = 1 }
camera = { position = [6, -44, 16], look_at = [0, 0, 7], fov = 40 }
[[light]]
direction = [0.5, 0.4, -1]
[[mesh]]
name = "floor"
box = [[-50, -50, -1], [50, 50, -0.5]]
)";

/// Has a folder for the caches and the scene file.
class SceneTest : public testing::Test {
protected:
    void writeCache(const std::string& name, const CacheWriter::Frame& frame)
    {
        CacheWriter::write(dir.file(name), frame);
    }

    /// `assignments` are those of --set.
    Cli::SceneFile sceneFile(const std::string& toml, const std::vector<std::string>& assignments = {})
    {
        writeFile(dir.file("scene.toml"), toml);
        Cli::SceneFile file = Cli::SceneFile::load(dir.file("scene.toml"));
        for (const std::string& assignment : assignments)
            file.set(assignment);
        return file;
    }

    /// Sets the bridge up, renders one frame, which must finish, and releases the bridge.
    Picture render(const std::string& toml, const std::vector<std::string>& assignments = {}, double frame = 0)
    {
        Cli::Scene scene(sceneFile(toml, assignments));
        scene.seek(frame);
        Picture picture = renderFrame(scene);
        EXPECT_EQ(picture.status, Krender::RenderStatus::Finished) << picture.errors;
        return picture;
    }

    TempDir dir;
};

} // namespace TestSupport
