#pragma once

#include "host/mainplugin/simulator.h"
#include "max/main_plugin/host_particle_shader.h"
#include "shaders/particles/particle_source.h"

#include <string>
#include <unordered_map>

class CindraFramePartSys;

namespace MainPlugin {

/// A scene object that renders particle systems of one cache. Its parameters are listed in docs/parameters.md; its
/// node places the cache. Each render is of one frame.
class ParticleShader final : public Object, public HostParticleShader {
public:
    static constexpr Class_ID kClassId{0x2d5c0b32, 0x6a1f47e9};

    ParticleShader(const Bridge& bridge, std::string cachePattern);
    ~ParticleShader() override;

    /// Null unless the node shows a particle shader.
    static ParticleShader* from(INode& node);

    INode& node();
    Parameters& parameters() override { return parameters_; }

    /// Adds the system of that name to "part_systems". A shader without any takes all that its first frame has.
    void addSystem(const std::string& name);

    /// Size multipliers for the ages 0, 1, 2 and so on, which "szmul_pa" switches on.
    void setSizeByAge(std::vector<float> multipliers) { sizeByAge_ = std::move(multipliers); }

    /// Loads the cache's frame for `t`. Throws std::runtime_error when it is missing, damaged or lacks a system.
    void loadFrame(TimeValue t);

    /// After `loadFrame`: the particles that its systems hold at that frame, none without a frame.
    int64_t particleCount();

    /// Builds the frame of a shader that renders as an atmosphere. Null when it does not, or has nothing to show.
    VolumeShader* buildAtmosphere(TimeValue t);

    Object& object() override { return *this; }
    HostParticleSystem* createReader(INode* system) override;
    VolumeShader* getLiquid(INode& node, HostSimulator& simulator, TimeValue t, CindraFrameData*& frame) override;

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
    static constexpr int kBlockReference = 0;
    static constexpr int kCacheReference = 3;

    class LiquidDisplacement final : public HostDisplacement {
    public:
        KUtils::Vector sample(int verticalAxis, const KUtils::Vector& gridPoint, float option, int job) const override;

        const VolumeShader* liquid = nullptr;
    };

    void SetReference(int index, ReferenceTarget* target) override { references_[index] = target; }

    /// A simulator without a node, which only loads and blends the frames.
    Simulator& cache() { return static_cast<Simulator&>(*references_[kCacheReference]); }
    CindraFramePartSys* findSystem(const INode* system);
    void indexSystems(const CindraFrameData& frame);

    const Bridge& bridge_;
    std::array<ReferenceTarget*, 4> references_{};
    Parameters parameters_{*this};
    std::vector<float> sizeByAge_;
    LiquidDisplacement liquidDisplacement_;
    TimeValue renderTime_ = 0;
    /// The first system of each name in the frame last loaded, since a scene may name a hundred thousand of them.
    std::unordered_map<std::string, int> systemsByName_;
};

} // namespace MainPlugin
