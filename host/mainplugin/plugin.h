#pragma once

#include "cache/frame_registry.h"
#include "cdrutils/window/ui_thread.h"
#include "host/mainplugin/bridge.h"
#include "host/mainplugin/change_log.h"
#include "host/mainplugin/simulator.h"
#include "max/main_plugin/host_globals.h"

#include <string>

namespace MainPlugin {

class ParticleShader;
class VolumeEffect;

struct PluginOptions {
    /// The bridge library. When empty, cindrafx_krael beside the program.
    std::string bridgePath{};

    /// When set, every render appends the simulators' changed parameters to this file.
    std::string parameterLogPath{};

    /// When false the application counts as a network render server, whose messages only go to the log.
    bool interactive = true;
};

/// The main plug-in, from loading the bridge to unloading it. One at a time, made and used on the main thread.
///
/// It only builds the scene. A renderer does the rest through the scene's objects:
///
///     Plugin plugin;
///     Simulator& fire = plugin.createSimulator("fire", "fire_####.ovr");
///     fire.parameters().set("smoketransp", 0.9);
///     fire.node().SetNodeTM(0, TransMatrix({0, 0, 10}));
///     fire.loadFrame(t);   // Optional: throws when there is nothing to show.
///     ...render the scene at t...
class Plugin {
public:
    /// Sets the bridge up and puts the volume effect into the scene. Throws std::runtime_error when it cannot.
    explicit Plugin(const PluginOptions& options = {});
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    /// Empties the scene, whose objects hold on to the bridge, then releases and unloads it.
    ~Plugin();

    /// Adds a node with a new simulator to the scene, which owns both. Scene frame N shows the cache's frame N.
    Simulator& createSimulator(const std::string& name, const std::string& cachePattern);

    /// The same for a particle shader, which shows the particle systems of a cache.
    ParticleShader& createParticleShader(const std::string& name, const std::string& cachePattern);

    /// The settings for all volumes; see docs/parameters.md.
    Parameters& renderSettings();

    const Bridge& bridge() const { return bridge_; }
    using Globals = HostGlobalsBlock<ChangeLog>;
    Globals& globals() { return globals_; }

    /// Whether the bridge gave up on the last render, which it does when it runs out of memory.
    bool wasRenderAborted() const { return globals_.renderAbortState != 0; }

private:
    Bridge bridge_;
    Globals globals_;
    UIThreadRegistry uiThreads_;
    FrameDataArray frames_;
    VolumeEffect* effect_ = nullptr; ///< Owned by the scene.
};

} // namespace MainPlugin
