#pragma once

// Builds scenes directly through the main plug-in, for tests that look inside the bridge. Link `mainplugin` and
// `cachewriter`.

#include "host/cachewriter/cache_writer.h"
#include "host/mainplugin/plugin.h"
#include "host/renderer/renderer.h"
#include "max/prepare_render_data.h"
#include "maxsdk/core.h"
#include "tests/support/environment.h"
#include "tests/support/heap.h"
#include "tests/support/paths.h"
#include "volume/volume_shader.h"

#include <functional>
#include <map>

namespace TestSupport {

/// `cells`^3 cells of unit smoke, each one unit wide, from the origin.
inline CacheWriter::Frame makeSlab(int cells = 16)
{
    CacheWriter::Frame frame({cells, cells, cells});
    frame.addGrid(GridChannels::ChSmoke, [](int, int, int) { return 1.0f; });
    return frame;
}

/// Lets a test look at a render from inside. The scene owns it.
class RenderProbe final : public Atmospheric {
public:
    RenderProbe() { GetCOREInterface()->AddAtmosphere(this); }

    std::function<void()> onPrepared = [] {};
    std::function<void(ShadeContext&)> onRay = [](ShadeContext&) {};

    void Update(TimeValue, Interval&) override { onPrepared(); }
    void Shade(ShadeContext& context, const Point3&, const Point3&, Color&, Color&) override { onRay(context); }
};

/// Sets the bridge up for one test, with its messages going to a log of its own, and checks that nothing leaks.
class PluginTest : public testing::Test {
protected:
    using Settings = std::map<std::string, MainPlugin::ParameterValue>;

    /// The share of light that passes through a slab of 16 cells.
    static constexpr float kSlabTransmittance = 0.185302f; // 0.9^16

    PluginTest()
    {
        job.width = job.height = job.threads = 1;
        lookAlongY(8.0f, 8.0f);
    }

    /// A simulator of one cache file, set to march finely and without chance.
    MainPlugin::Simulator& addSimulator(const CacheWriter::Frame& frame, const Settings& settings = {})
    {
        const std::string name = "sim" + std::to_string(++simulatorCount_);
        CacheWriter::write(dir.file(name + ".ovr"), frame);
        MainPlugin::Simulator& simulator = plugin.createSimulator(name, dir.file(name + ".ovr"));
        set(simulator, {{"smoketransp", 0.9}, {"stoptransp", 0}, {"rendstep", 10}, {"rendshadstep", 10}});
        set(simulator, {{"jitter", false}, {"lightcache", false}, {"noscatter", 0}});
        set(simulator, settings);
        return simulator;
    }

    static void set(MainPlugin::Simulator& simulator, const Settings& settings)
    {
        for (const auto& [name, value] : settings)
            simulator.parameters().set(name, value);
    }

    /// Prepares the simulator's shader for `t` without a renderer.
    static VolumeShader& prepare(MainPlugin::Simulator& simulator, TimeValue t = 0)
    {
        simulator.RenderBegin(t);
        prepareRenderData(simulator, simulator.frameNotes, *simulator.shaders[0], t,
                          isVolumetricMode(simulator.renderMode()), kPrepareForRender);
        return *simulator.shaders[0]->getVolumeShader();
    }

    void lookAlongY(float x, float z) { job.camera = {{x, -100.0f, z}, {x, 0.0f, z}, 40.0f, 0.01f}; }

    /// Renders `job`, which starts as one ray through the middle of a slab, and answers its first pixel.
    Krender::Pixel render()
    {
        Krender::FrameBuffer frameBuffer(job);
        Krender::RenderMonitor monitor;
        status = Krender::render(job, frameBuffer, monitor);
        return frameBuffer.picture()[0];
    }

    int timesLogged(const std::string& text) const
    {
        const std::string log = readFile(dir.file("CindraFX/CindraFX 3ds Max 2016.log"));
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    TempDir dir;
    ScopedVariable systemDrive{"SystemDrive", dir.file(".")};
    LeakCheck leaks;
    MainPlugin::Plugin plugin{{.parameterLogPath = dir.file("parameters.log"), .interactive = false}};
    Krender::RenderJob job;
    Krender::RenderStatus status{};

private:
    int simulatorCount_ = 0;
};

} // namespace TestSupport
