#pragma once

#include "host/particles/operator_node.h"
#include "host/particles/particle_store.h"
#include "tpsdk/group.h"

#include <deque>
#include <memory>
#include <span>

namespace Particles {

/// Groups, wired operators and the particles that they make, stepped through time as Thinking Particles does it.
class ParticleSystem final : public DynBase {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    ParticleStore& particles() { return particles_; }

    /// Takes ownership. Generators run in the order in which they were added.
    OperatorNode& add(DynOP* op);
    /// Adds an unwired copy.
    OperatorNode& clone(OperatorNode& original);

    /// An operator's settings as a scene file holds them. Nodes and groups are saved by their place in the scene.
    Tab<char> save(OperatorNode& node);
    /// Puts saved settings into a new operator of the same class. False for damaged data.
    bool load(OperatorNode& node, std::span<const char> bytes);

    /// Without a parent, the group goes under the root group, "All".
    PGroup& addGroup(const WCHAR* name, PGroup* parent = nullptr);
    /// Takes the group and its subgroups out of use, and kills their particles.
    void removeGroup(PGroup& group);

    /// Removes the particles and goes back to `start`.
    void restart(TimeValue start = 0);
    /// Runs the operators at the current time, then moves the particles and the time on by `ticks`.
    void step(TimeValue ticks);
    /// The first half of `step`.
    void calculate(TimeValue ticks);

    int EnumDyn(InOutNode* node, DynMessage message, void* data) override;
    RefResult NotifyRefChanged(const Interval& changed, ReferenceTarget* target, PartID& part, RefMessage message,
                               bool propagate) override;
    int NumRefs() override { return operators_.Count(); }
    ReferenceTarget* GetReference(int index) override { return operators_[index]; }

private:
    void SetReference(int index, ReferenceTarget* target) override { operators_[index] = target; }
    void broadcast(DynMessage message, void* data = nullptr);
    Tab<ReferenceTarget*> savedTargets() const;

    ParticleStore particles_;
    std::deque<PGroup> allGroups_; ///< The removed ones too, which undo records may name.
    std::vector<PGroup*> groups_;
    Tab<ReferenceTarget*> operators_;
    std::deque<OperatorNode> nodes_;
    TimeValue start_ = 0;
    TimeValue time_ = 0;
};

} // namespace Particles
