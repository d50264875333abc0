/*
 * Wires operators together and moves values and recalculation between them. Values are pulled:
 * GetInValue brings the source up to date and asks it for one output. Changes are pushed the other
 * way, as SetOutReCalculate marks the nodes downstream, so a wire is stored at both ends.
 */
#include "host/particles/operator_node.h"

#include <algorithm>
#include <stdexcept>

namespace Particles {
namespace {

/// Ports of one kind carry the same C++ type.
PortType kindOf(PortType type)
{
    if (type == PortType::Velocity || type == PortType::Color)
        return PortType::Position;
    return type == PortType::Bool || type == PortType::Particle ? PortType::Int : type;
}

} // namespace

OperatorNode::OperatorNode(DynOP& op) : op_(op)
{
    // The order fixes the input indices. With an on/off input, time is 1 and the operator's own
    // ports start at 2; without it, they are 0 and 1.
    if (op.AutoOnOffInput())
        inputs_.push_back({PortType::Bool});
    inputs_.push_back({PortType::Int}); // Time.
    op.InitInOutputs(*this);
}

void OperatorNode::AddPort(PortSide side, PortType type, PortStyle, const WCHAR*)
{
    if (side == PortSide::Input)
        inputs_.push_back({type});
    else
        outputs_.push_back(type);
}

void OperatorNode::connect(int input, OperatorNode& source, int output)
{
    // The cast turns a negative index into a huge one, so one comparison rejects both ends. It has
    // to come before the indexing.
    if (size_t(input) >= inputs_.size() || size_t(output) >= source.outputs_.size() || IsInputConnected(input) ||
        kindOf(inputs_[input].type) != kindOf(source.outputs_[output]))
        throw std::invalid_argument("these ports cannot be connected");
    inputs_[input].source = &source;
    inputs_[input].output = output;
    source.wires_.push_back({output, this, input});
}

bool OperatorNode::isDriven() const
{
    return std::ranges::any_of(inputs_, [](const Input& input) {
        return input.source && (input.source->op_.Type() == DynType::Generator || input.source->isDriven());
    });
}

bool OperatorNode::IsOutputConnected(int output) const
{
    return std::ranges::find(wires_, output, &Wire::output) != wires_.end();
}

bool OperatorNode::GetInValue(int input, void* value, DYN& dyn)
{
    OperatorNode* const source = sourceOf(input);
    if (!source)
        return false;
    source->Evaluate(dyn);
    return source->op_.Calculate(inputs_[input].output, value, source, dyn);
}

void OperatorNode::SetOutReCalculate(int output, DYN& dyn)
{
    for (const Wire& wire : wires_) {
        if (output != kAllOutputs && output != wire.output)
            continue;
        wire.target->markOutOfDate();
        wire.target->op_.SetInReCalculate(wire.input, wire.target, dyn);
        // What follows another generator is run by that one.
        if (!wire.target->wires_.empty() && wire.target->op_.Type() != DynType::Generator)
            wire.target->SetOutReCalculate(kAllOutputs, dyn);
    }
}

void OperatorNode::Evaluate(const DYN& dyn)
{
    // The flag is set before calculating, so a request that comes back here meanwhile, or a later
    // one in the same pass, returns at once.
    if (std::exchange(upToDate_, true))
        return;
    DYN own = dyn; // A generator puts its own list into the record.
    op_.Calculate(kAllOutputs, nullptr, this, own);
}

} // namespace Particles
