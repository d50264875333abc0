// Simulates the caches that the example scenes show. Everything is seeded, so every run writes the same files.

#include "examples/generator/fire.h"
#include "examples/generator/splash.h"
#include "host/cli/program/console.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace Examples {
namespace {

// These steps run without writing a file, so the first frame shows the fire after 119 steps.
constexpr int kStepsBeforeFirstFrame = 118;
constexpr int kFireFrames = 2;
constexpr float kStepsPerSecond = 30; // One step is one frame.

// Turns the state of the fire into a frame with temperature, smoke and three velocity grids. The
// fire is only read, which matters because addGrid evaluates the cells in parallel.
CacheWriter::Frame snapshot(const Fire& fire)
{
    // Heat maps linearly to kelvin: 0 gives 300, 0.5 gives 1150 and 1 gives 2000.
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
    // Adding the axis to ChVelX relies on the three velocity channels having consecutive values.
    for (int axis = 0; axis < 3; ++axis)
        addGrid(GridChannels::Enum(GridChannels::ChVelX + axis), 8, [&](const Vec3i& cell, Fire::Gas g) {
            // Cells without gas store zero, which also spares them the costly velocity lookup.
            return g.heat + g.soot > 0 ? fire.velocityAt(cell.toVector())[axis] * kStepsPerSecond : 0.0f;
        });
    // Undoes the factor kStepsPerSecond above: a stored 30 cells per second stands for 1 cell per
    // frame.
    frame.velocityScale = 1 / kStepsPerSecond;
    return frame;
}

/// On a terminal, a line that counts the steps done; the simulation takes a while.
class Progress {
public:
    explicit Progress(int steps) : steps_(steps) {}
    ~Progress()
    {
        // The 40 blanks cover the 34 characters of the message. This also runs when an exception
        // leaves writeCaches(), so the error that main() prints starts on a clean line.
        if (shown_)
            std::fprintf(stderr, "\r%40s\r", "");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step()
    {
        // Integer division rounds down, so 100% appears only with the last step. Of 121 steps, the
        // first gives 0 and the second 1. The exchange below stores the new value while comparing
        // the old, so a line is printed only when the number changes.
        const int percent = 100 * ++done_ / steps_;
        if (show_ && percent != std::exchange(percent_, percent)) {
            std::fprintf(stderr, "\rSimulating the example caches %3d%%", percent);
            shown_ = true;
        }
    }

private:
    const bool show_ = Cli::isStderrTerminal();
    const int steps_;
    int done_ = 0;
    int percent_ = -1;
    bool shown_ = false;
};

void writeCaches(const std::filesystem::path& folder)
{
    if (std::filesystem::exists(folder) && !std::filesystem::is_directory(folder))
        throw std::runtime_error(folder.string() + ": is a file, not a folder");
    std::filesystem::create_directories(folder);
    // One step for the splash and one for each step of the fire, 121 in all; it must match the
    // calls to step() below.
    Progress progress(1 + kStepsBeforeFirstFrame + kFireFrames);
    CacheWriter::write((folder / "splash_0000.ovr").string(), makeSplash());
    progress.step();

    Fire fire;
    for (int step = 0; step < kStepsBeforeFirstFrame; ++step) {
        fire.step();
        progress.step();
    }
    for (int number = 0; number < kFireFrames; ++number) {
        fire.step();
        CacheWriter::Frame frame = snapshot(fire);
        frame.frameNumber = number;
        // The name has room for one digit after the three zeros, so the four-digit numbering holds
        // up to frame 9.
        CacheWriter::write((folder / ("fire_000" + std::to_string(number) + ".ovr")).string(), frame);
        progress.step();
    }
}

} // namespace
} // namespace Examples

// Returns 0 after writing the caches, the parser's own code after help, and 1 after an error.
int main(int argc, char** argv)
{
    std::string folder;
    CLI::App app("Simulates the caches that the example scenes show, and writes them into FOLDER.",
                 "cindra-make-caches");
    app.add_option("FOLDER", folder, "Where the .ovr files go; made when missing");
    // Otherwise a folder that starts with a slash could be taken for an option on Windows.
    app.allow_windows_style_options(false);
    app.allow_extras(); // So that an unknown option is named even when the folder is missing too.
    try {
        app.parse(argc, argv);
        if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
            throw std::runtime_error(
                extra.front() + (extra.front().starts_with('-') ? ": unknown option" : ": only one FOLDER is taken"));
        if (folder.empty())
            throw std::runtime_error("FOLDER is required");
        Examples::writeCaches(folder);
        return 0;
    } catch (const CLI::Success& help) {
        // The handlers go from special to general: both this type and filesystem_error derive from
        // std::exception, whose handler would catch them if it came first.
        return app.exit(help);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "cindra-make-caches: %s: cannot be made: %s\n", error.path1().string().c_str(),
                     error.code().message().c_str());
    } catch (const std::exception& error) { // Also a mistake on the command line, in one line as cindra-render has it.
        std::fprintf(stderr, "cindra-make-caches: %s\n", error.what());
    }
    return 1;
}
