/*
 * Owns the groups, operators, nodes and particles of a simulation and steps them through time. A
 * step collects the operators that start by themselves, runs them, and then advances the
 * particles. Operators hear of restarts and group changes by broadcast.
 */
#include "host/particles/particle_system.h"

#include "maxsdk/chunk_io.h"
#include "maxsdk/core.h"
#include "maxsdk/hold.h"
#include "maxsdk/remap_dir.h"

#include <stdexcept>

namespace Particles {

ParticleSystem::ParticleSystem() : groups_{&allGroups_.emplace_back(TEXT("All"), nullptr)} {}

ParticleSystem::~ParticleSystem()
{
    // Undo records may name groups, so they go while the groups still exist. The references are
    // dropped here because SetReference is no longer reachable once this destructor is over.
    GetHold().Flush();
    DeleteAllRefsFromMe();
}

OperatorNode& ParticleSystem::add(DynOP* op)
{
    // The slot must exist first, because ReplaceReference stores the operator through
    // SetReference, which indexes the table.
    if (!op || !operators_.Append(nullptr))
        throw std::runtime_error("the operator could not be made");
    ReplaceReference(operators_.Count() - 1, op);
    // A deque does not move its elements when it grows at the end, so the wires' node pointers and
    // the references handed out stay valid.
    return nodes_.emplace_back(*op);
}

OperatorNode& ParticleSystem::clone(OperatorNode& original)
{
    RemapDir remap;
    ReferenceTarget* const copy = remap.CloneRef(&original.op());
    remap.Backpatch();
    return add(static_cast<DynOP*>(copy));
}

Tab<ReferenceTarget*> ParticleSystem::savedTargets() const
{
    // Save and load must build the same list, as targets are stored by place. With 3 scene nodes,
    // the root group is at place 3.
    Tab<ReferenceTarget*> targets;
    for (int index = 0; index < GetCOREInterface()->NumNodes(); ++index)
        targets.Append(GetCOREInterface()->GetNode(index));
    for (PGroup* const group : groups_)
        targets.Append(group);
    return targets;
}

Tab<char> ParticleSystem::save(OperatorNode& node)
{
    ISave file(savedTargets());
    for (ReferenceMaker* const part : std::array<ReferenceMaker*, 2>{&node.op(), &node.parameters()}) {
        file.BeginChunk(ChunkID(part->SuperClassID()));
        if (part->Save(&file) != IOResult::Ok)
            throw std::runtime_error("the operator could not be saved");
        file.EndChunk();
    }
    return file.Bytes();
}

bool ParticleSystem::load(OperatorNode& node, std::span<const char> bytes)
{
    ILoad file(bytes);
    // The same order as in save: the operator, then its parameter block.
    for (ReferenceMaker* const part : std::array<ReferenceMaker*, 2>{&node.op(), &node.parameters()}) {
        if (file.OpenChunk() != IOResult::Ok || part->Load(&file) != IOResult::Ok)
            return false;
        file.CloseChunk();
    }
    file.Backpatch(savedTargets());
    return true;
}

PGroup& ParticleSystem::addGroup(const WCHAR* name, PGroup* parent)
{
    groups_.push_back(&allGroups_.emplace_back(name, parent ? parent : groups_.front()));
    broadcast(DynMessage::GroupsChanged);
    return *groups_.back();
}

void ParticleSystem::removeGroup(PGroup& group)
{
    PGroup* removed = &group;
    // Sent while the group is still listed, so that operators can let go of it first.
    broadcast(DynMessage::GroupRemoved, &removed);
    for (int id = 0; id < particles_.count(); ++id) {
        if (group.IsSubGroup(particles_[id].group))
            particles_.Die(id);
    }
    // Only the list in use shrinks. The group objects live on in allGroups_, so the pointers in
    // dead particles stay good.
    std::erase_if(groups_, [&](const PGroup* other) { return group.IsSubGroup(other); });
    broadcast(DynMessage::GroupsChanged);
}

void ParticleSystem::restart(TimeValue start)
{
    particles_.clear();
    time_ = start_ = start;
    broadcast(DynMessage::Restart);
}

void ParticleSystem::step(TimeValue ticks)
{
    // Operators see the particles as they are at the start of the step. Those born in it are moved
    // and aged by the same step.
    calculate(ticks);
    particles_.advance(ticks);
    time_ += ticks;
}

void ParticleSystem::calculate(TimeValue ticks)
{
    const std::unique_ptr<TP_CalculateList, TP_CalculateList::Deleter> starters(TP_CreateCalculateList());
    DYN dyn{.time = time_, .elapsed = time_ - start_, .step = ticks, .masterSystem = &particles_};
    for (OperatorNode& node : nodes_) {
        node.markOutOfDate();
        dyn.node = &node;
        // A driven node gets no list, so it cannot enter itself as a starter; the generator
        // upstream runs it for its particles.
        dyn.calculateList = node.isDriven() ? nullptr : starters.get();
        StepMessage message{&dyn};
        node.op().EnumDyn(&node, DynMessage::BeginStep, &message);
    }
    dyn.calculateList = nullptr;
    starters->Calculate(dyn);
}

void ParticleSystem::broadcast(DynMessage message, void* data)
{
    for (OperatorNode& node : nodes_)
        node.op().EnumDyn(&node, message, data);
}

int ParticleSystem::EnumDyn(InOutNode*, DynMessage message, void* data)
{
    if (message == DynMessage::ListGroups)
        static_cast<Tab<PGroup*>*>(data)->Insert(0, int(groups_.size()), groups_.data());
    return 0;
}

RefResult ParticleSystem::NotifyRefChanged(const Interval&, ReferenceTarget*, PartID& part, RefMessage message, bool)
{
    // For this message, part holds the address of the asker's reply, not a set of flags.
    if (message == kFindOwnerMessage)
        *reinterpret_cast<OwnerReply*>(part) = {this, this};
    return RefResult::Succeed;
}

} // namespace Particles
