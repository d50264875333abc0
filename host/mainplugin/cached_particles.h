#pragma once

#include "cache/frame_data.h"
#include "shaders/particles/particle_source.h"

namespace MainPlugin {

/// Reads one particle system of a cache frame, which must outlive it. Only the positions are required.
class CachedParticles final : public HostParticleSystem {
public:
    /// `system` may be null, which makes a reader that is not valid.
    CachedParticles(CindraFramePartSys* system, const CindraFrameData& frame, const KUtils::Transform& objectToWorld);

    void preparePositions(double, CDRUtils::CdrParallel&) override { bind(positions_, ParticleChannels::Position); }
    void prepareSizes(double, CDRUtils::CdrParallel&) override { bind(radii_, ParticleChannels::Size); }
    void prepareVelocities(double, CDRUtils::CdrParallel&) override { bind(velocities_, ParticleChannels::Velocity); }
    void prepareIds(double) override { bind(ids_, ParticleChannels::Id); }
    void prepareAges(double) override { bind(ages_, ParticleChannels::Age); }

    void reservedAfterPrepare() override {}
    void reservedBeforeVelocityQuery() override {}
    void reservedBetweenQueries() override {}

    bool hasVelocities() const override { return system_->hasChannel(ParticleChannels::Velocity); }
    bool hasAges() const override { return system_->hasChannel(ParticleChannels::Age); }

    void getPosition(int particle, KUtils::Vector* position) const override;
    void getSize(int particle, float* radius) const override;
    void getVelocity(int particle, KUtils::Vector* velocity) const override;
    void getId(int particle, int32_t* id) const override;
    bool getAge(int particle, float* age) const override;

    bool isValid() const override { return system_ != nullptr; }
    void getName(CDRUtils::CdrString& name) const override { name = system_->name; }
    int getCollectCount(void*, double, int, bool&, CDRUtils::CdrArray<int>&) override { return system_->count; }
    void beginCollect() override {}
    void endCollect() override {}

private:
    template <typename T>
    void bind(const T*& values, int channel)
    {
        values = static_cast<const T*>(system_->getChannelData(channel, false));
    }

    CindraFramePartSys* system_;
    KUtils::Transform gridToWorld_;
    KUtils::Matrix velocityToWorld_;
    float cellSize_;

    const KUtils::Vector* positions_ = nullptr;
    const KUtils::Vector* velocities_ = nullptr;
    const float* radii_ = nullptr;
    const float* ages_ = nullptr;
    const int64_t* ids_ = nullptr;
};

} // namespace MainPlugin
