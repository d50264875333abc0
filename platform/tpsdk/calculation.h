#pragma once

#include "tpsdk/master_system.h"

class InOutNode;
class TP_CalculateList;

/// What an operator is told about the step that it calculates. All times are in ticks.
struct DYN {
    TimeValue time = 0;
    TimeValue elapsed = 0; ///< Since the simulation began.
    TimeValue step = 0;
    MasterSystem* masterSystem = nullptr;
    TP_CalculateList* calculateList = nullptr; ///< Collects the nodes that have to run; may be null.
    InOutNode* node = nullptr;                 ///< The receiver of a message that carries this record.

    bool CreateParticles(int count, int* ids) const { return masterSystem->CreateParticles(count, ids); }
};

/// In place of an output index: "run the operator" for `DynOP::Calculate`, "all" for `SetOutReCalculate`.
inline constexpr int kAllOutputs = -1;

/// An operator's place in the wiring.
class InOutNode {
public:
    virtual bool IsInputConnected(int input) const = 0;
    virtual bool IsOutputConnected(int output) const = 0;

    /// Fetches what is connected to an input, running its operator first when that is out of date. `value` points to
    /// the port's type; a source with nothing to give leaves it untouched. False when the input is not connected.
    virtual bool GetInValue(int input, void* value, DYN& dyn) = 0;

    /// Declares everything downstream of an output out of date, which puts it on `dyn.calculateList`.
    virtual void SetOutReCalculate(int output, DYN& dyn) = 0;

    /// Runs the node's operator, unless it is up to date.
    virtual void Evaluate(const DYN& dyn) = 0;

protected:
    ~InOutNode() = default;
};

/// Nodes to be run together, in the order in which they were first added.
class TP_CalculateList {
public:
    virtual void Add(InOutNode* node) = 0;
    virtual void Calculate(DYN& dyn) = 0;
    virtual void Clear() = 0;
    virtual void DeleteThis() = 0;

    /// For `std::unique_ptr`.
    struct Deleter {
        void operator()(TP_CalculateList* list) const { list->DeleteThis(); }
    };

protected:
    ~TP_CalculateList() = default;
};

/// Null when out of memory.
TP_CalculateList* TP_CreateCalculateList();
