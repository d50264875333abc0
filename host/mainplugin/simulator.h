#pragma once

#include "host/mainplugin/parameters.h"
#include "host/mainplugin/ramps.h"
#include "kutils/box.h"
#include "max/main_plugin/host_simulator.h"
#include "max/render_frame.h"
#include "maxsdk/node.h"

#include <string>
#include <vector>

namespace MainPlugin {

class Bridge;

/// A scene object that shows a cached simulation. Its parameters are listed in docs/parameters.md; a cutter is the
/// node parameter "gizmo" with "usegizmo" on, and textures are parameters too. Its node gives its place and motion.
class Simulator final : public Object, public HostSimulator, public SimulatorCacheInterface {
public:
    static constexpr Class_ID kClassId{0x2d5c0b31, 0x6a1f47e9};

    /// Without a bridge the simulator does not render, but still tells the particle operators about its cache.
    Simulator(const Bridge* bridge, std::string cachePattern);
    ~Simulator() override;

    /// Every simulator of this application is one of these.
    static Simulator& from(HostSimulator& simulator) { return static_cast<Simulator&>(simulator); }

    Parameters& parameters() override { return parameters_; }
    Ramps& ramps() { return ramps_; }

    /// The nodes that show this simulator, and the first of them.
    std::vector<INode*> nodes();
    INode& node() { return *nodes().at(0); }

    /// Loads what the simulator shows at `t`, as a render would. Throws std::runtime_error, with one line that names
    /// the file, when the cache is missing or damaged.
    void loadFrame(TimeValue t);

    /// The box of the loaded frame's grid in object space; empty without a frame.
    KUtils::Box objectBounds() const;

    /// The notes of this application's own loads of the frame; the bridge keeps its own.
    RenderFrameNotes frameNotes;

    Object& object() override { return *this; }
    SimulatorRenderParams& renderParams() override { return ramps_; }
    float getSmokeScale(const CindraFrameData*) override { return 1.0f; }
    void onFrameChanged() override;

    int getCacheTime(double time, Item item, float* loopFraction, int* loopFrame) const override;
    void getCachePath(CDRUtils::CdrString& path, Item item) const override;
    bool usesInputTiming(Item) const override { return true; }

    using Object::GetInterface;
    void* GetInterface(uint32_t id) override;
    Class_ID ClassID() override { return kClassId; }
    void RenderBegin(TimeValue t) override;
    void RenderEnd(TimeValue t) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return static_cast<IParamBlock2*>(references_[kBlockReference]); }
    int NumRefs() override { return int(references_.size()); }
    ReferenceTarget* GetReference(int index) override { return references_[index]; }

private:
    static constexpr int kBlockReference = 1;

    void SetReference(int index, ReferenceTarget* target) override { references_[index] = target; }

    const Bridge* bridge_;
    std::string cachePattern_;
    std::array<ReferenceTarget*, 2> references_{};
    Parameters parameters_{*this};
    Ramps ramps_;
    SimulatorRenderData renderData_;
    Mesh boundsMesh_;
};

} // namespace MainPlugin
