// Grids that the OpenVDB reader library holds: sampled against the same grid dense, and a whole render of an OpenVDB
// file against OpenVDB's own renderer, vdb_render.

#include "bench/rays.h"
#include "bench/scenes.h"
#include "cache/frame_data.h"
#include "cache/readers/reader_import.h"
#include "cache/readers/reader_libraries.h"
#include "host/cli/image_file.h"
#include "volume/channel_samplers.h"

#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>

using CDRUtils::Vec3i;
using KUtils::Vector;

namespace fs = std::filesystem;

namespace {

/// Writes a fog volume of one grid named "density", with cells of `cellSize` world units. Zeros stay inactive.
template <typename Density>
void writeVdbFile(const fs::path& path, const Vec3i& size, double cellSize, Density density)
{
    openvdb::initialize();
    const openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    grid->setGridClass(openvdb::GRID_FOG_VOLUME);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(cellSize));
    openvdb::FloatGrid::Accessor cells = grid->getAccessor();
    for (int z = 0; z < size.z; ++z) {
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                if (const float value = density(x, y, z); value != 0.0f)
                    cells.setValue({x, y, z}, value);
            }
        }
    }
    openvdb::io::File(path.string()).write({grid});
}

/// The smoke of the file, as the reader library holds it.
GridChannelProxy<float> importSmoke(const fs::path& path)
{
    if (!loadVdbLibrary(nullptr, nullptr))
        throw std::runtime_error("vdblink is not built");
    CindraFrameData frame;
    if (importVDBFrame(path.c_str(), &frame, "2,density;", false, nullptr) != ImportResult::Ok)
        throw std::runtime_error("the reader library refused " + path.string());
    return frame.channels[GridChannels::ChSmoke];
}

GridChannelProxy<float> denseCopy(const GridChannelProxy<float>& held)
{
    GridChannelProxy<float> dense;
    if (!dense.allocate(held.storage->resolution))
        throw std::bad_alloc();
    for (int64_t cell = 0; cell < cellCount(held.storage->resolution); ++cell)
        dense.denseValues()[cell] = held.storage->read(cell);
    return dense;
}

/// The smoke of `trilinear`, cut off where it is thin so that a good part of the grid is empty space.
Bench::Result heldTrilinear()
{
    constexpr int kCells = 256;
    const fs::path file = Bench::scratchDir() / "sparse.vdb";
    writeVdbFile(file, {kCells, kCells, kCells}, 1.0, [](int x, int y, int z) {
        const float density = 0.55f + 0.4f * std::sin(0.11f * float(x) + 0.07f * float(y) + 0.05f * float(z));
        return density > 0.5f ? density : 0.0f;
    });
    const GridChannelProxy<float> held = importSmoke(file);
    const GridChannelProxy<float> dense = denseCopy(held);
    const auto sampleOf = [](const GridChannelProxy<float>& grid) {
        return [&grid](const Vector& p) {
            float value;
            channelSampler(Sampler::Trilinear)(&grid, p, &value, 1, 1, 0, -1);
            return value;
        };
    };
    return Bench::compareAlongRays(Bench::summedAlongRay(sampleOf(held)), Bench::summedAlongRay(sampleOf(dense)));
}

// ---- A render against vdb_render ----

constexpr int kSmokeCells = 200;
constexpr double kSmokeCellSize = 0.5; // So that the box spans 100 units.
constexpr int kWidth = 960, kHeight = 540;

/// Lumpy puffs scattered through the box, which they fill to a few percent.
float puffs(int x, int y, int z)
{
    static const std::array<Vector, 7> centers = {
        Vector(0.3f, 0.25f, 0.2f),  Vector(0.7f, 0.3f, 0.35f), Vector(0.5f, 0.5f, 0.5f),   Vector(0.25f, 0.7f, 0.65f),
        Vector(0.75f, 0.75f, 0.8f), Vector(0.5f, 0.2f, 0.75f), Vector(0.35f, 0.55f, 0.25f)};
    constexpr float kRadius = 0.16f;
    const Vector p = Vec3i{x, y, z}.toVector() * (1.0f / kSmokeCells);
    const float lumps = std::sin(70 * p.x + 13 * p.y) * std::sin(60 * p.y - 19 * p.z) * std::sin(80 * p.z + 7 * p.x);
    float density = 0.0f;
    for (const Vector& center : centers)
        density = std::max(density, 3.0f * (1.0f - (p - center).length() / kRadius + 0.2f * lumps));
    return std::min(density, 1.0f);
}

const fs::path& puffsFile()
{
    static const fs::path file = [] {
        const fs::path path = Bench::scratchDir() / "puffs.vdb";
        writeVdbFile(path, {kSmokeCells, kSmokeCells, kSmokeCells}, kSmokeCellSize, puffs);
        return path;
    }();
    return file;
}

// Both cameras, the light and the extinction. The light's direction is the way it travels; vdb_render takes the way
// towards it. Extinction is 0.105 a cell at density 1, the share of light that passes being 0.9.
constexpr const char* kEye = "50,-95,85";
constexpr const char* kTarget = "50,50,45";
constexpr const char* kFov = "45";
constexpr const char* kTowardsLight = "0.5,-0.4,0.8";
constexpr const char* kLightTravel = "-0.5,0.4,-0.8";
constexpr const char* kExtinction = "0.10536";

/// Steps of one cell, shadow steps of three, one light and single scattering, as vdb_render does, and the file's Z
/// up, as vdb_render shows it.
Cli::SceneFile puffsScene()
{
    puffsFile();
    return Bench::sceneFile(std::string(R"(
        image = { width = 960, height = 540, samples = 1 }
        camera = { position = [)") +
                            kEye + "], look_at = [" + kTarget + "], fov = " + kFov + R"( }
        light = [{ direction = [)" +
                            kLightTravel + R"(] }]
        [[simulator]]
        name = "puffs"
        cache = "puffs.vdb"
        params = { ifyz = 0, earg = 0, smoketransp = 0.9, rendstep = 100, rendshadstep = 300, jitter = 0, lightcache = 0, noscatter = 1, simple_color = [1.0, 1.0, 1.0] }
    )");
}

void writeOurPicture(const fs::path& path)
{
    Cli::Scene scene(puffsScene());
    scene.seek(0);
    Krender::FrameBuffer frameBuffer(scene.job());
    Krender::RenderMonitor silent;
    if (scene.render(frameBuffer, silent) != Krender::RenderStatus::Finished)
        throw std::runtime_error("cindra-render did not finish");
    std::ofstream(path, std::ios::binary) << Cli::encodeImage(Cli::ImageFormat::Png, frameBuffer.picture(), kWidth);
}

/// Renders with vdb_render into `picture`, and gives the seconds that it says it took to trace, without reading.
double runVdbRender(const fs::path& picture)
{
    const std::string command = "vdb_render '" + puffsFile().string() + "' '" + picture.string() + "' -res " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -translate " + kEye +
                                " -lookat " + kTarget + " -up 0,0,1 -fov " + kFov + " -light " + kTowardsLight +
                                ",1,1,1 -step 1 -shadowstep 3 -absorb 0,0,0 -scatter " + kExtinction + "," +
                                kExtinction + "," + kExtinction + " -gain 0 -cpus 0 -v 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start vdb_render");
    std::string output;
    std::array<char, 4096> buffer;
    while (const size_t read = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    const int status = pclose(pipe);
    std::smatch traced;
    if (status != 0 ||
        !std::regex_search(output, traced, std::regex(R"(ray-tracing[^\n]*\n[^\n]*completed in ([0-9.e+-]+))")))
        throw std::runtime_error("vdb_render failed:\n" + output);
    return std::stod(traced[1]);
}

/// The share of the picture's pixels that are brighter than a black background by 1 %.
double smokeShare(const fs::path& picture)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* const rgb = stbi_load(picture.c_str(), &width, &height, &channels, 3);
    if (!rgb || width != kWidth || height != kHeight)
        throw std::runtime_error("no picture of " + std::to_string(kWidth) + " x " + std::to_string(kHeight) + " in " +
                                 picture.string());
    constexpr int kThreshold = 255 / 100;
    int64_t smoke = 0;
    for (int64_t pixel = 0; pixel < int64_t(width) * height; ++pixel)
        smoke += std::max({rgb[3 * pixel], rgb[3 * pixel + 1], rgb[3 * pixel + 2]}) > kThreshold;
    stbi_image_free(rgb);
    return double(smoke) / (double(width) * height);
}

/// Fails unless both pictures show smoke over about the same part of the image. Both stay for a look, in the build
/// folder's pictures/.
void checkPictures()
{
    const fs::path folder = Bench::binDir().parent_path() / "pictures";
    fs::create_directories(folder);
    const fs::path ours = folder / "vdb-render-ours.png", reference = folder / "vdb-render-reference.png";
    writeOurPicture(ours);
    runVdbRender(reference);
    const double ourShare = smokeShare(ours), referenceShare = smokeShare(reference);
    if (!(ourShare > 0.0 && std::abs(ourShare - referenceShare) <= 0.1 * std::max(ourShare, referenceShare)))
        throw std::runtime_error("the pictures differ: smoke in " + std::to_string(ourShare) + " of ours and " +
                                 std::to_string(referenceShare) + " of vdb_render's");
}

Bench::Result vdbRender()
{
    checkPictures();
    double reference = INFINITY;
    for (int run = 0; run < 3; ++run)
        reference = std::min(reference, runVdbRender(Bench::scratchDir() / "reference.png"));
    return Bench::milliseconds(Bench::timeRender(puffsScene()), reference);
}

const Bench::Registration registered[] = {{"held-trilinear", heldTrilinear}, {"vdb-render", vdbRender}};

} // namespace
