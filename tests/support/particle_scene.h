/*
 * Lets particle operators run against a simulator that is no more than a cache path pattern and a
 * frame number. ParticleScene writes frames to numbered cache files, puts a CacheObject with their
 * pattern into the scene, and hands the resulting node to operators made by the loaded library.
 * Operators, passes and constants all join one particle system. The scene is shared by the whole
 * process, so the destructor empties it.
 */
#pragma once

#include "host/cachewriter/cache_writer.h"
#include "host/mainplugin/frames/particle_frame_loader.h"
#include "host/particles/operator_library.h"
#include "host/particles/particle_system.h"
#include "host/particles/standard_operators.h"
#include "max/main_plugin/simulator_cache_interface.h"
#include "maxsdk/core.h"

#include <filesystem>
#include <string>

namespace TestSupport {

/// As much of a simulator as the particle operators see.
class CacheObject final : public Object, public SimulatorCacheInterface {
public:
    explicit CacheObject(std::string pattern) : pattern_(std::move(pattern)) {}

    void* GetInterface(uint32_t id) override
    {
        // The mark interface is answered even when offersCache is false, so a test can have a
        // recognised simulator without a cache.
        const bool known = id == kSimulatorMarkInterfaceId || (id == kInterfaceId && offersCache);
        // The cast comes before the conversion to void*, because with two bases the interface part
        // need not start where the object does.
        return known ? static_cast<SimulatorCacheInterface*>(this) : nullptr;
    }

    /// A cache that stands still always shows frame 0.
    int getCacheTime(double time, Item, float*, int*) const override { return standsStill ? 0 : int(time); }
    void getCachePath(CDRUtils::CdrString& path, Item) const override { path = pattern_.c_str(); }
    bool usesInputTiming(Item) const override { return false; }

    bool offersCache = true;
    bool standsStill = false;

private:
    std::string pattern_;
};

/// The loaded operator library, a particle system, and simulators over cache files.
class ParticleScene {
public:
    static constexpr TimeValue kFrame = 160;

    ParticleScene(const std::filesystem::path& libraryFolder, const std::filesystem::path& cacheFolder)
        : library(Particles::OperatorLibrary::load(libraryFolder.string())), cacheFolder_(cacheFolder)
    {}

    // Runs before the members are destroyed, so the library, loader and particle system still
    // exist while the scene is emptied.
    ~ParticleScene() { GetCOREInterface()->ResetScene(); }

    /// Writes the frames as 0, 1 and so on. A single frame is shown at every time.
    INode& addSimulator(const std::vector<CacheWriter::Frame>& frames)
    {
        // The node count keeps the names apart: in an empty scene the first file is sim0_0000.ovr.
        const std::string stem = (cacheFolder_ / ("sim" + std::to_string(GetCOREInterface()->NumNodes()))).string();
        // The pattern has four digits and three are fixed zeros, so at most ten frames fit.
        for (size_t number = 0; number < frames.size(); ++number)
            CacheWriter::write(stem + "_000" + std::to_string(number) + ".ovr", frames[number]);
        auto* const object = new CacheObject(stem + "_####.ovr");
        object->standsStill = frames.size() == 1;
        return *GetCOREInterface()->CreateObjectNode(object, TEXT("Fire001"));
    }

    /// `kind` is "Birth", "Sample" or "Force".
    Particles::OperatorNode& addOperator(const std::string& kind, INode* simulator = nullptr)
    {
        Particles::OperatorNode& node = system.add(library.create("OP_CindraTP" + kind));
        node.parameters().SetValue(0, 0, simulator);
        return node;
    }

    Particles::OperatorNode& addPass(const PGroup* group = nullptr)
    {
        return system.add(new Particles::ParticlePass(system.particles(), group));
    }

    // The type of the argument selects the Constant, so 1 and 1.0f feed different node types.
    template <class Value>
    void feed(Particles::OperatorNode& node, int input, Value value)
    {
        node.connect(input, system.add(new Particles::Constant<Value>(value)));
    }

    /// Sets a parameter by its name.
    template <class Value>
    static bool set(Particles::OperatorNode& node, const char* name, Value value, TimeValue time = 0)
    {
        const ParamBlockDesc2& layout = *node.parameters().GetDesc();
        const int index = layout.NameToIndex(name);
        if (index < 0)
            throw std::invalid_argument(std::string("no parameter ") + name);
        // SetValue takes a parameter's id, which need not equal its index in the layout.
        return node.parameters().SetValue(layout.GetParamDefByIndex(index).id, time, value);
    }

    Particles::OperatorLibrary& library;
    MainPlugin::ParticleFrameLoader loader;
    // Declared after the library and loader it refers to, and so destroyed before them.
    Particles::FrameLoaderScope loaderScope{library, loader};
    Particles::ParticleSystem system;

private:
    std::filesystem::path cacheFolder_;
};

} // namespace TestSupport
