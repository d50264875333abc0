#pragma once

#include "maxsdk/param_block.h"
#include "tpsdk/operator.h"

#include <vector>

namespace Particles {

/// An operator with its wires.
class OperatorNode final : public InOutNode, private PortList {
public:
    explicit OperatorNode(DynOP& op);

    DynOP& op() const { return op_; }
    /// The operator's first reference, which must be its parameter block.
    IParamBlock2& parameters() const { return *static_cast<IParamBlock2*>(op_.GetReference(0)); }

    /// Feeds an input from an output of `source`. Throws std::invalid_argument for an input that is taken, a port
    /// that does not exist, or values of different kinds.
    void connect(int input, OperatorNode& source, int output = 0);

    /// Whether a generator upstream runs this node, rather than the step itself.
    bool isDriven() const;
    void markOutOfDate() { upToDate_ = false; }

    bool IsInputConnected(int input) const override { return sourceOf(input) != nullptr; }
    bool IsOutputConnected(int output) const override;
    bool GetInValue(int input, void* value, DYN& dyn) override;
    void SetOutReCalculate(int output, DYN& dyn) override;
    void Evaluate(const DYN& dyn) override;

private:
    struct Input {
        PortType type;
        OperatorNode* source = nullptr;
        int output = 0;
    };

    struct Wire {
        int output;
        OperatorNode* target;
        int input;
    };

    void AddPort(PortSide side, PortType type, PortStyle style, const WCHAR* name) override;
    OperatorNode* sourceOf(int input) const { return size_t(input) < inputs_.size() ? inputs_[input].source : nullptr; }

    DynOP& op_;
    std::vector<Input> inputs_;
    std::vector<PortType> outputs_;
    std::vector<Wire> wires_;
    bool upToDate_ = false;
};

} // namespace Particles
