// Simulates the caches that the example scenes show. Everything is seeded, so every run writes the same files.

#include "examples/generator/fire.h"
#include "examples/generator/splash.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

namespace Examples {
namespace {

constexpr int kStepsBeforeFirstFrame = 118;
constexpr int kFireFrames = 2;
constexpr float kStepsPerSecond = 30; // One step is one frame.

CacheWriter::Frame snapshot(const Fire& fire)
{
    static constexpr float kAirKelvin = 300, kFlameKelvin = 2000;
    const Field<Fire::Gas>& gas = fire.gas();
    CacheWriter::Frame frame(gas.size());
    frame.standOnOrigin(0.5f);

    const auto addGrid = [&](GridChannels::Enum channel, int bits, auto valueOf) {
        Field<float> values(gas.size());
        forEachCell(gas.size(), 0, [&](const Vec3i& cell, int64_t i) { values[i] = valueOf(cell, gas[i]); });
        frame.addGrid(channel, values.values(), {.qualityBits = bits, .blocks = 32});
    };
    addGrid(GridChannels::ChT, 12, [](auto, Fire::Gas g) { return KUtils::lerp(kAirKelvin, kFlameKelvin, g.heat); });
    addGrid(GridChannels::ChSmoke, 12, [](auto, Fire::Gas g) { return g.soot; });
    for (int axis = 0; axis < 3; ++axis)
        addGrid(GridChannels::Enum(GridChannels::ChVelX + axis), 8, [&](const Vec3i& cell, Fire::Gas g) {
            return g.heat + g.soot > 0 ? fire.velocityAt(cell.toVector())[axis] * kStepsPerSecond : 0.0f;
        });
    frame.velocityScale = 1 / kStepsPerSecond;
    return frame;
}

void writeCaches(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    CacheWriter::write((folder / "splash_0000.ovr").string(), makeSplash());

    Fire fire;
    for (int step = 0; step < kStepsBeforeFirstFrame; ++step)
        fire.step();
    for (int number = 0; number < kFireFrames; ++number) {
        fire.step();
        CacheWriter::Frame frame = snapshot(fire);
        frame.frameNumber = number;
        CacheWriter::write((folder / ("fire_000" + std::to_string(number) + ".ovr")).string(), frame);
    }
}

} // namespace
} // namespace Examples

int main(int argc, char** argv)
{
    std::string folder;
    CLI::App app("Simulates the caches that the example scenes show, and writes them into FOLDER.",
                 "cindra-make-caches");
    app.add_option("FOLDER", folder, "Where the .ovr files go; made when missing")->required();
    try {
        app.parse(argc, argv);
        Examples::writeCaches(folder);
        return 0;
    } catch (const CLI::ParseError& error) {
        return app.exit(error); // Usage for --help; one line for an option it does not know.
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cindra-make-caches: %s\n", error.what());
    }
    return 1;
}
