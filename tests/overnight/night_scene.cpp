/*
 * Puts together the scene, its cache files and its variants, and renders them for the trials. The
 * scene text is a fixed part followed by one block for each row of the particle table, and
 * `nightScene` lays the current variant's settings over it. The cache files have to be on disk
 * before `renderAt` runs, and the scene finds them by the name pattern that `cachePath` fills in.
 * `renderAt` turns a render into an `Outcome`, which `matches` compares with that of another
 * render.
 */
#include "tests/overnight/night_scene.h"

#include "cdrutils/log.h"
#include "maxsdk/core.h"

#include <cstdarg>
#include <sstream>

namespace Overnight {
namespace {

using namespace TestSupport;
using KUtils::Vector;

// The text ends inside the table [simulator.params], so whatever is appended has to open a table
// of its own first, as `sceneText` does.
const std::string kFire = R"(
image = { width = 18, height = 10, samples = 1, motion_blur = true }
camera = { position = [6, -34, 14], look_at = [0, 0, 7], fov = 40 }
light = [{ direction = [0.5, 0.4, -1] }]
texture = [{ name = "noise", pattern = "noise", space = "world", size = 4, octaves = 1 }]
mesh = [{ name = "floor", box = [[-50, -50, -1], [50, 50, -0.5]] },
        { name = "cutter", box = [[-9, -9, -0.2], [3, 9, 17]] }]
[[simulator]]
name = "fire"
cache = "night_####.ovr"
[simulator.params]
al_enable = true
gridreduct = 100
subdivs = 1
displacement = true
displ2 = "noise"
mbgrid = true
usegizmo = true
gizmo = "cutter"
)";

/// In the order of the "mode" parameter.
constexpr struct {
    // Also the object name by which a setting reaches this shader, as in "fog.fogres=2".
    const char* name;
    // The inside of an inline table: `sceneText` adds the braces and puts `mode` in front.
    const char* params;
} kParticleShaders[] = {
    {"bubbles", "optimize = true, szvar = 0.5, usecolormap = true, colormap = 'noise'"},
    {"cells", "lightcache = true, pvar = 0.2, usegizmo = true, gizmo = 'cutter'"},
    {"drops", "cntmul = 0.8"},
    {"points", "cntmul = 2"},
    {"fog", "lightcache = true, fogres = 2, fogmult = 0.2"},
};

std::string sceneText()
{
    // Without `ate` the first insertion would start at position 0 and overwrite the fire.
    std::ostringstream text(kFire, std::ios::ate);
    for (int mode = 0; const auto& [name, params] : kParticleShaders) {
        // The shaders stand in a row, three units apart: modes 0 to 4 give x = -6, -3, 0, 3 and 6.
        text << "[[particles]]\nname = '" << name << "'\ncache = 'night_####.ovr'\nsystems = ['Spray']\n"
             << "position = [" << 3 * mode - 6 << ", -6, 0]\nparams = { mode = " << mode << ", " << params << " }\n";
        ++mode;
    }
    return text.str();
}

// Reads the resolution, so the grid must be in the frame already. Positions are in cells, which
// keeps the spray at the same place in the grid whatever its size. With 10 cells, x and y lie
// between 4 and 6, and z runs from 1 to about 8.7.
void addSpray(CacheWriter::Frame& frame, int number)
{
    constexpr int kCount = 24;
    const auto cells = float(frame.resolution.x);
    std::vector<Vector> positions;
    std::vector<int64_t> ids;
    for (int i = 0; i < kCount; ++i) {
        // From one file to the next each particle turns by 0.1 radians about the middle of the
        // grid.
        const float angle = 2.4f * float(i) + 0.1f * float(number);
        positions.push_back(
            Vector(0.5f + 0.1f * std::cos(angle), 0.5f + 0.1f * std::sin(angle), 0.1f + 0.8f * float(i) / kCount) *
            cells);
        // The same particle has the same id in every file, so it can be followed from one to the
        // next.
        ids.push_back(i);
    }
    frame.addParticles("Spray", positions, ParticleCompression::SGPlanar)
        .add(ParticleChannels::Velocity, std::vector(kCount, Vector(20.0f, 0.0f, 10.0f)))
        .add(ParticleChannels::Size, std::vector(kCount, 0.05f * cells), ParticleCompression::Zip)
        .add(ParticleChannels::Age, std::vector(kCount, float(number)))
        .add(ParticleChannels::Id, ids);
}

} // namespace

// An unset variable, or any value but exactly "long", means the short form.
bool isLongForm()
{
    const char* form = std::getenv("CINDRA_OVERNIGHT");
    return form && std::string_view(form) == "long";
}

void report(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // Only the printing depends on the form, since `va_end` has to follow `va_start` on either
    // path.
    if (isLongForm())
        std::vprintf(format, arguments);
    va_end(arguments);
}

const std::vector<Variant>& variants()
{
    // The name becomes part of the test's name through `PrintTo`, so it must be unique and may not
    // contain spaces or punctuation.
    static const std::vector<Variant> all{
        {"Atmosphere", 0.0f, {}},
        {"Geometry", kHuge, {"fire.rendMode=1", "fire.selfshadow=1", "fire.displ2d=2", "particles.geommode=1"}},
        {"Liquid", -1.0f, {"fire.rendMode=3", "fire.usebias=1", "particles.useliquid=1", "particles.liquid=fire"}},
        // Only a volume that stands still and is not displaced has its empty cells mapped. The particles stay an
        // atmosphere: as geometry they are shaded anew at every step of the haze, which small steps make last for ages.
        {"StillHaze", kHuge, {"fire.rendMode=2", "fire.displacement=0", "image.motion_blur=0"}},
        {"BetweenFrames",
         kHuge,
         {"fire.frmblend=2", "fire.animmode=2", "fire.inplength=1000", "fire.enablesmoothsmoke=1",
          "fire.enablesmoothvel=1", "fire.displ2d=3", "volumes.prob_rend=1", "image.gi_bounces=1"},
         0.5},
    };
    return all;
}

// The monitor is used in place and not moved from, so a caller that passes `std::move(monitor)`
// can still read its counters afterwards.
Outcome renderAt(Cli::Scene& scene, double frame, ErrorMonitor&& monitor)
{
    std::string logPath = CDRUtils::setLogFile(nullptr, true);
    std::ranges::replace(logPath, '\\', '/');
    Krender::RenderJob& job = scene.job();
    // The time stays in the scene's job until the next call sets it, so one scene can render many
    // frames in turn.
    job.time = TimeValue(frame * GetTicksPerFrame());
    Krender::FrameBuffer frameBuffer(job);
    const Krender::RenderStatus status = Krender::render(job, frameBuffer, monitor);

    Outcome outcome{{status, job.width, {frameBuffer.picture().begin(), frameBuffer.picture().end()}, {}},
                    monitor.errors,
                    readFile(logPath)};
    // Lines with the error tag at their very start join the monitor's own messages, so an empty
    // `errors` means that both were silent.
    std::istringstream log(outcome.log);
    for (std::string line; std::getline(log, line);)
        if (line.starts_with("[ERROR] "))
            outcome.errors += line + '\n';
    return outcome;
}

testing::AssertionResult matches(const Outcome& outcome, const Outcome& expected)
{
    constexpr float kRounding = 1e-5f;
    // Comes before the pixels: an aborted render does not match even if its picture happens to be
    // equal.
    if (!outcome.finished())
        return testing::AssertionFailure() << "the render did not finish\n" << outcome.errors;
    if (const float difference = largestDifference(outcome.picture, expected.picture); difference > kRounding)
        return testing::AssertionFailure() << "a pixel is off by " << difference << '\n' << outcome.errors;
    return testing::AssertionSuccess();
}

std::string NightTest::encodeFrame(int cells, int number)
{
    // The second argument makes the fire differ between files: 0, 0.3 and 0.6 for numbers 0, 1 and
    // 2.
    CacheWriter::Frame frame = makePuff(cells, 0.3f * float(number));
    frame.frameNumber = number;
    addSpray(frame, number);
    return CacheWriter::encode(frame);
}

std::string NightTest::cachePath(int number) const
{
    // Number 7 gives "night_0007.ovr", with four digits for the four # of the scene's pattern.
    char name[32];
    std::snprintf(name, sizeof name, "night_%04d.ovr", number);
    return dir.file(name);
}

void NightTest::writeCaches()
{
    // `frame()` is 1, or 1.5 in the variant with an offset, which lies between files 1 and 2.
    for (const int number : {0, 1, 2})
        writeFile(cachePath(number), encodeFrame(10, number));
}

Cli::SceneFile NightTest::nightScene()
{
    constexpr std::string_view kAllShaders = "particles";
    std::vector<std::string> assignments;
    // "particles.geommode=1" becomes "bubbles.geommode=1", "cells.geommode=1" and so on, one for
    // each shader; other settings pass unchanged.
    for (const std::string& setting : GetParam().settings) {
        if (!setting.starts_with(kAllShaders))
            assignments.push_back(setting);
        else
            for (const auto& shader : kParticleShaders)
                assignments.push_back(shader.name + setting.substr(kAllShaders.size()));
    }
    return sceneFile(sceneText(), assignments);
}

Outcome NightTest::renderFresh(double frame)
{
    // The scene ends with this call, but the outcome holds copies of the pixels and messages and
    // outlives it.
    Cli::Scene scene(nightScene());
    return renderAt(scene, frame);
}

} // namespace Overnight
