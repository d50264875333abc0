#pragma once

#include "host/cli/parameter_ranges.h"
#include "host/cli/scene_file.h"
#include "host/mainplugin/plugin.h"
#include "host/mainplugin/procedural_map.h"
#include "host/renderer/renderer.h"

#include <functional>
#include <map>

namespace Cli {

/// A scene file built into the application's scene, with the bridge loaded. One at a time.
class Scene {
public:
    /// Throws `SceneError` for a mistake in the file.
    explicit Scene(SceneFile file, const MainPlugin::PluginOptions& options = {.interactive = false});

    /// Moves the scene to a frame and loads its caches. Throws `SceneError` when one is missing or damaged.
    void seek(double frame);

    /// Throws `SceneError` when the render met a cache channel that does not decode.
    Krender::RenderStatus render(Krender::FrameBuffer& frameBuffer, Krender::RenderMonitor& monitor);

    Krender::RenderJob& job() { return job_; }
    MainPlugin::Plugin& plugin() { return plugin_; }
    MainPlugin::Simulator& simulator(size_t index) { return *simulators_.at(index); }
    MainPlugin::ParticleShader& particleShader(size_t index) { return *particleShaders_.at(index).first; }

    /// After `seek`: one line for each simulator that its cache leaves without anything to show.
    std::vector<std::string> emptyVolumes();

    /// The cache names that hold no frame number, such as "smoke.vdb": they show the same file at every frame.
    std::vector<std::string> stillCaches() const;

    /// After `seek`: one line for a scene that nothing lights, and one for each particle shader without particles.
    std::vector<std::string> unseenContents();

private:
    /// A node that passes through `placement` at frame 0.
    struct Motion {
        INode* node;
        Matrix3 placement;
        Point3 velocity; ///< Per frame.
    };

    /// Loads what an object shows at a time; throws std::runtime_error.
    struct CacheInput {
        const Value* key;
        std::function<void(TimeValue)> load;
    };

    void addTexture(Value& table);
    void addMesh(Value& table);
    void addSimulator(Value& table);
    void addParticles(Value& table);
    void addNode(INode& node, Value& table);
    void setMaterial(INode& node, Value& table);
    void setParameters(MainPlugin::Parameters& parameters, Value& table, std::span<const DocumentedRange> ranges);
    MainPlugin::ParameterValue toParameter(Value& value, ParamType type);
    void frameContents();

    std::string cachePath(const Value& cache) const;
    Texmap* makeTexture(const Value& name) const;

    SceneFile file_;
    Krender::RenderJob job_;
    MainPlugin::Plugin plugin_;
    std::vector<MainPlugin::Simulator*> simulators_;
    std::vector<std::string> simulatorNames_; ///< As messages call them: "simulator 'fire'"; empty for a file alone.
    std::vector<std::pair<MainPlugin::ParticleShader*, std::string>> particleShaders_; ///< With their names.
    std::vector<std::vector<std::string>>
        chosenSources_; ///< For each simulator, those of "targ" and the like in its file.
    std::map<std::string, INode*> nodes_;
    std::map<std::string, MainPlugin::ProceduralMap::Settings> textures_;
    std::vector<Motion> motions_;
    std::vector<CacheInput> caches_;
    struct ParameterTable {
        MainPlugin::Parameters* parameters;
        Value* table;
        std::span<const DocumentedRange> ranges;
    };
    std::vector<ParameterTable> parameterTables_;
};

} // namespace Cli
