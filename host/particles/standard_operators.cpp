/*
 * Implements an operator that runs what is wired to it once per living particle of a group, and
 * one that answers a particle's position. The pass enters itself in the step's list at BeginStep,
 * and later publishes the current id through its output.
 */
#include "host/particles/standard_operators.h"

namespace Particles {

void ParticlePass::InitInOutputs(PortList& ports)
{
    ports.AddPort(PortSide::Output, PortType::Particle, PortStyle::Output, TEXT("Particle"));
}

int ParticlePass::EnumDyn(InOutNode* node, DynMessage message, void* data)
{
    if (message == DynMessage::BeginStep) {
        if (TP_CalculateList* const list = static_cast<StepMessage*>(data)->dyn->calculateList)
            list->Add(node);
    }
    return 0;
}

bool ParticlePass::Calculate(int output, void* value, InOutNode* node, DYN& dyn)
{
    // A node downstream is asking for the current particle; a negative output runs the pass
    // itself.
    if (output >= 0) {
        *static_cast<int*>(value) = current_;
        return true;
    }

    dyn.calculateList = downstream_.get();
    const int count = particles_.count(); // Those born during the pass wait for the next.
    for (current_ = 0; current_ < count; ++current_) {
        const Particle& particle = particles_[current_];
        if (particle.alive && (!group_ || group_->IsSubGroup(particle.group))) {
            // Without this, nodes downstream would count as up to date and keep the previous
            // particle's results.
            node->SetOutReCalculate(kAllOutputs, dyn);
            downstream_->Calculate(dyn);
        }
    }
    current_ = kNoParticle;
    downstream_->Clear();
    return true;
}

void ParticlePosition::InitInOutputs(PortList& ports)
{
    ports.AddPort(PortSide::Input, PortType::Particle, PortStyle::RequiredInput, TEXT("Particle"));
    ports.AddPort(PortSide::Output, PortType::Position, PortStyle::Output, TEXT("Position"));
}

bool ParticlePosition::Calculate(int output, void* value, InOutNode* node, DYN& dyn)
{
    int particle = kNoParticle;
    // There is nothing to work out ahead, so a request for all outputs succeeds; a missing
    // particle fails and leaves the value untouched.
    if (output < 0 || !node->GetInValue(kParticleInput, &particle, dyn) || particle < 0)
        return output < 0;
    *static_cast<Point3*>(value) = dyn.masterSystem->Position(particle);
    return true;
}

} // namespace Particles
