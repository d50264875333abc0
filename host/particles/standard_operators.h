// The few operators of the particle system itself that it takes to wire up those of a plug-in.
#pragma once

#include "host/particles/particle_store.h"
#include "tpsdk/group.h"

#include <memory>

namespace Particles {

/// Runs what is wired to its one output for each living particle of a group and its subgroups.
class ParticlePass final : public DynOP {
public:
    /// A null group takes every particle.
    explicit ParticlePass(ParticleStore& particles, const PGroup* group = nullptr)
        : particles_(particles), group_(group)
    {}

    const WCHAR* GetName() override { return TEXT("Particle Pass"); }
    DynType Type() override { return DynType::Generator; }
    void InitInOutputs(PortList& ports) override;
    int EnumDyn(InOutNode* node, DynMessage message, void* data) override;
    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override;

private:
    ParticleStore& particles_;
    const PGroup* group_;
    std::unique_ptr<TP_CalculateList, TP_CalculateList::Deleter> downstream_{TP_CreateCalculateList()};
    int current_ = kNoParticle;
};

/// Gives the position of the particle on its input.
class ParticlePosition final : public DynOP {
public:
    static constexpr int kParticleInput = 2;

    const WCHAR* GetName() override { return TEXT("Particle Position"); }
    void InitInOutputs(PortList& ports) override;
    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override;
};

/// The port type for an `int`, a `float` or a `Point3`.
template <class Value>
inline constexpr PortType kPortTypeOf = std::is_same_v<Value, int>     ? PortType::Int
                                        : std::is_same_v<Value, float> ? PortType::Float
                                                                       : PortType::Position;

template <class Value>
class Constant final : public DynOP {
public:
    explicit Constant(Value value) : value_(value) {}

    const WCHAR* GetName() override { return TEXT("Constant"); }

    void InitInOutputs(PortList& ports) override
    {
        ports.AddPort(PortSide::Output, kPortTypeOf<Value>, PortStyle::Output, TEXT("Value"));
    }

    bool Calculate(int output, void* value, InOutNode*, DYN&) override
    {
        if (output == 0)
            *static_cast<Value*>(value) = value_;
        return true;
    }

private:
    Value value_;
};

} // namespace Particles
