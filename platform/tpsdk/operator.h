#pragma once

#include "maxsdk/reference.h"
#include "tpsdk/calculation.h"

class PGroup;

/// The messages of `DynBase::EnumDyn`, each with what its data points to.
enum class DynMessage : int32_t {
    GroupRemoved = 1,      ///< `PGroup*`: the group that goes, with its subgroups.
    ListGroups = 4,        ///< `Tab<PGroup*>`, to be filled. The root group comes first.
    GroupsChanged = 5,     ///< Nothing.
    DefaultGroup = 20,     ///< `PGroup`: offered to an operator that has none.
    BeginStep = 1004,      ///< `StepMessage`.
    Restart = 1007,        ///< Nothing. The simulation starts again from its first step.
    Invalidate = 1013,     ///< Nothing.
    ListUsedGroups = 1042, ///< `Tab<PGroup*>`, to be appended to.
    ReplaceGroup = 1054,   ///< `GroupReplacement`.
};

struct StepMessage {
    DYN* dyn;
};

struct GroupReplacement {
    PGroup* oldGroup;
    PGroup* newGroup;
};

enum class DynType : int32_t {
    Operator = 0,
    Generator = 7, ///< Starts calculations: it runs what is wired to it once for each particle.
};

/// What flows through a port: `int` for the first three, then `float`, and `Point3` for the rest.
enum class PortType : int32_t { Particle = 1, Bool = 23, Int = 27, Float = 25, Position = 2, Velocity = 3, Color = 20 };

/// How a port is presented in the wiring view.
enum class PortStyle : uint32_t { Input = 4, Output = 6, RequiredInput = 12, HiddenOutput = 22 };

enum class PortSide { Input, Output };

class PortList {
public:
    virtual void AddPort(PortSide side, PortType type, PortStyle style, const WCHAR* name) = 0;

protected:
    ~PortList() = default;
};

/// Anything that takes part in a particle simulation. Thinking Particles calls all of it through the table, whose
/// order this keeps; the operations of operators are declared here for that reason.
class DynBase : public ReferenceTarget {
public:
    virtual const WCHAR* GetName() { return TEXT(""); }

    virtual bool AutoOnOffInput() { return true; }
    virtual void InitInOutputs(PortList& /*ports*/) {}
    /// Null for a port without a name.
    virtual const WCHAR* GetInOutputName(PortSide /*side*/, int /*index*/) { return nullptr; }

    virtual int Version() { return 0; }
    /// A newer object to take the place of one that was loaded, or null.
    virtual DynBase* Convert() { return nullptr; }
    virtual int EnumDyn(InOutNode* /*node*/, DynMessage /*message*/, void* /*data*/) { return 0; }

    /// Tells the operator that an input is out of date.
    virtual bool SetInReCalculate(int /*input*/, InOutNode* node, DYN& dyn)
    {
        if (dyn.calculateList)
            dyn.calculateList->Add(node);
        return true;
    }

    /// Runs the operator for a negative `output`; otherwise writes that output to `value`.
    virtual bool Calculate(int /*output*/, void* /*value*/, InOutNode* /*node*/, DYN& /*dyn*/) { return false; }

    virtual DynType Type() { return DynType::Operator; }
};

/// An operator sends this to its dependents, with the address of an `OwnerReply` as the part, to find its system.
inline constexpr RefMessage kFindOwnerMessage{0x10800};

struct OwnerReply {
    DynBase* dynamicSet = nullptr;
    DynBase* groupOwner = nullptr; ///< Answers `DynMessage::ListGroups`.
};

class DynNameBase : public DynBase {
public:
    const WCHAR* GetName() override = 0;
};

/// A box in the wiring. Its inputs are "On" (unless declined), "Time", and then those that it declares.
class DynOP : public DynNameBase {
public:
    void InitInOutputs(PortList& ports) override = 0;
    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override = 0;

protected:
    /// The times for which whatever the operator has derived from its parameters still holds.
    Interval validity_;
};
