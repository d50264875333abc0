#pragma once

#include "maxsdk/param_block.h"
#include "thinking_particles/operators/operator_desc.h"
#include "tpsdk/operator.h"

#include <span>

class IParamMap2;
class ParamMap2UserDlgProc;

/// Lets the "node" parameter take simulators only.
class ValidatorSim final : public PBValidator {
public:
    bool Validate(PB2Value& value) override;
};

/// What the three operators share: one parameter block that names a simulator node, its rollout, and their ports.
class SimulatorOperator : public DynOP {
public:
    static constexpr ParamID kNodeParam = 0;

    struct Port {
        const WCHAR* name;
        PortType type;
        PortStyle style;
    };

    /// The definition of the "node" parameter.
    static ParamDef nodeParameter(const char* displayName = "");

    ~SimulatorOperator() override;

    Class_ID ClassID() override { return descriptor_.ClassID(); }
    void GetClassName(MSTR& name) override { name = GetName(); }
    const WCHAR* GetName() override { return descriptor_.ClassName(); }
    int Version() override { return 1; }

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int) override { return block_; }
    MSTR SubAnimName(int) override { return TEXT("Parameter"); }

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int index) override { return index == 0 ? block_ : nullptr; }
    RefResult NotifyRefChanged(const Interval& changed, ReferenceTarget* target, PartID& part, RefMessage message,
                               bool propagate) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    void BeginEditParams() override { openRollout(nullptr); }
    void EndEditParams(bool removeRollouts) override;

    void InitInOutputs(PortList& ports) override;
    const WCHAR* GetInOutputName(PortSide side, int index) override;

protected:
    /// The ports are those that the operator declares; Thinking Particles puts its automatic inputs before them.
    SimulatorOperator(OperatorDesc& descriptor, std::span<const Port> inputs, std::span<const Port> outputs);

    /// Null while the rollout is closed, and where there are no windows.
    IParamMap2* openRollout(ParamMap2UserDlgProc* procedure);

    INode* simulatorNode() const { return block_->GetINode(kNodeParam); }

    /// Replaces `value` by the input's when that is connected. False when it is connected but cannot be read.
    template <class Value>
    static bool overrideByInput(Value& value, int input, InOutNode& node, DYN& dyn)
    {
        return !node.IsInputConnected(input) || node.GetInValue(input, &value, dyn);
    }

    /// Reads a required input. False when it is not connected or cannot be read: the runtime's read tells both apart
    /// from a value, which spares the connection's own query for each particle.
    template <class Value>
    static bool readRequiredInput(Value& value, int input, InOutNode& node, DYN& dyn)
    {
        return node.GetInValue(input, &value, dyn);
    }

    static bool isSwitchedOn(int input, InOutNode& node, DYN& dyn)
    {
        int on = 1;
        return overrideByInput(on, input, node, dyn) && on != 0;
    }

    IParamBlock2* block_ = nullptr;

private:
    void SetReference(int index, ReferenceTarget* target) override;

    OperatorDesc& descriptor_;
    std::span<const Port> inputs_;
    std::span<const Port> outputs_;
    IParamMap2* map_ = nullptr;
};
