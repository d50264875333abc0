/*
 * Carries what the operators have in common: the parameter block with its simulator node, the
 * rollout, cloning and the port list. The block is reference 0, and replacing or changing it
 * empties `validity_`, which tells a derived operator to read its settings again. The ports come
 * from the derived class as spans that are kept, not copied, so the tables behind them must
 * outlive the operator.
 */
#include "thinking_particles/operators/simulator_operator.h"

#include "max/main_plugin/simulator_cache_interface.h"
#include "maxsdk/node.h"
#include "maxsdk/param_map.h"
#include "maxsdk/remap_dir.h"
#include "thinking_particles/operators/resource.h"
#include "tpsdk/application.h"

namespace {

constexpr int kRollupCategory = 4000;

} // namespace

// Accepts a node only if its base object, found beneath any modifiers, answers to the simulator
// mark. An empty choice is refused.
bool ValidatorSim::Validate(PB2Value& value)
{
    Object* const object = value.r ? static_cast<INode*>(value.r)->GetObjectRef() : nullptr;
    Object* const base = object ? object->FindBaseObject() : nullptr;
    return base && base->GetInterface(kSimulatorMarkInterfaceId);
}

ParamDef SimulatorOperator::nodeParameter(const char* displayName)
{
    // Static because the parameter tables keep its address; one validator serves them all.
    static ValidatorSim validator;
    return {.id = kNodeParam,
            .name = "node",
            .type = ParamType::Node,
            .validator = &validator,
            .displayName = displayName,
            .ui = {ControlType::PickNode, {IDC_PICK_SIMULATOR}}};
}

SimulatorOperator::SimulatorOperator(OperatorDesc& descriptor, std::span<const Port> inputs,
                                     std::span<const Port> outputs)
    : descriptor_(descriptor), inputs_(inputs), outputs_(outputs)
{
    descriptor.MakeAutoParamBlocks(this);
}

SimulatorOperator::~SimulatorOperator()
{
    // The rollout shows the block, so it has to close before the reference to the block is
    // dropped. The qualified name makes it plain that no override is reached from a destructor.
    SimulatorOperator::EndEditParams(true);
    DeleteAllRefsFromMe();
}

void SimulatorOperator::SetReference(int index, ReferenceTarget* target)
{
    if (index == 0) {
        block_ = static_cast<IParamBlock2*>(target);
        validity_ = kNever;
    }
}

RefResult SimulatorOperator::NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID&, RefMessage message,
                                              bool)
{
    if (message == RefMessage::Change && target == block_)
        validity_ = kNever;
    return RefResult::Succeed;
}

ReferenceTarget* SimulatorOperator::Clone(RemapDir& remap)
{
    // The new operator already has a block of its own, which the cloned one replaces below. If
    // either is missing, the half-made copy is deleted and the caller gets null.
    ReferenceTarget* const copy = descriptor_.Create();
    ReferenceTarget* const block = copy ? remap.CloneRef(block_) : nullptr;
    if (!block) {
        if (copy)
            copy->DeleteMe();
        return nullptr;
    }
    copy->ReplaceReference(0, block);
    BaseClone(this, copy, remap);
    return copy;
}

IParamMap2* SimulatorOperator::openRollout(ParamMap2UserDlgProc* procedure)
{
    // A rollout that is still open is pointed at the current block instead of being built anew.
    if (map_)
        map_->SetParamBlock(block_);
    else
        map_ = CreateRParamMap2(block_, GetRightIRendParams(), descriptor_.HInstance(), descriptor_.dialogId(),
                                GetName(), procedure, kRollupCategory);
    if (map_ && procedure)
        map_->SetUserDlgProc(procedure);
    return map_;
}

void SimulatorOperator::EndEditParams(bool removeRollouts)
{
    // `map_` is cleared before the rollout is destroyed, so a second call, such as the
    // destructor's, finds nothing to do.
    if (removeRollouts && map_)
        DestroyRParamMap2(std::exchange(map_, nullptr));
}

void SimulatorOperator::InitInOutputs(PortList& ports)
{
    for (const Port& port : inputs_)
        ports.AddPort(PortSide::Input, port.type, port.style, port.name);
    for (const Port& port : outputs_)
        ports.AddPort(PortSide::Output, port.type, port.style, port.name);
}

const WCHAR* SimulatorOperator::GetInOutputName(PortSide side, int index)
{
    if (side == PortSide::Input) {
        // With an On port, index 0 is On, 1 is Time and 2 becomes entry 0 of `inputs_`. Without
        // one, index 0 is Time and 1 becomes entry 0.
        const int timeInput = AutoOnOffInput() ? 1 : 0;
        if (index >= 0 && index <= timeInput)
            return index == timeInput ? TEXT("Time") : TEXT("On");
        index -= timeInput + 1;
    }
    const std::span<const Port> ports = side == PortSide::Input ? inputs_ : outputs_;
    // Negative and too large indices both give null.
    return index >= 0 && index < std::ssize(ports) ? ports[index].name : nullptr;
}
