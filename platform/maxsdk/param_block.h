#pragma once

#include "maxsdk/color.h"
#include "maxsdk/reference.h"

#include <array>
#include <span>
#include <vector>

class INode;
class Texmap;

using ParamID = int16_t;

enum class ParamType {
    Int,
    Bool,
    Float,
    Point3,
    Color,
    String,
    Node,
    Texmap,
    Reference,
};

/// One value of any type; the parameter's type says which field counts.
struct PB2Value {
    int i = 0;
    float f = 0.0f;
    Point3 p{};
    CStr s{};
    ReferenceTarget* r = nullptr;
};

/// Decides whether a parameter takes a value.
class PBValidator {
public:
    virtual ~PBValidator() = default;
    virtual bool Validate(PB2Value& value) = 0;
};

enum class ControlType { None, Spinner, CheckBox, RadioButtons, DropDownList, PickNode };

/// The dialog controls that show a parameter in a rollout.
struct ParamUI {
    ControlType type = ControlType::None;
    std::array<int, 2> controls{};         ///< A spinner has its edit box and its arrows, radio buttons are two.
    std::span<const WCHAR* const> items{}; ///< Of a drop-down list; static text.
};

struct ParamDef {
    ParamID id = 0;
    const char* name = ""; ///< The internal name; static text.
    ParamType type = ParamType::Int;
    PB2Value initial{};
    bool isTable = false; ///< Holds any number of values, and none at first.
    bool animatable = false;
    float low = 0.0f; ///< Numbers are clamped to this range when `low < high`.
    float high = 0.0f;
    PBValidator* validator = nullptr;
    const char* displayName = ""; ///< Static text.
    ParamUI ui{};
};

/// The layout of a parameter block. It must outlive its blocks.
class ParamBlockDesc2 {
public:
    ParamBlockDesc2(BlockID id, const ParamDef* definitions, int count);
    ParamBlockDesc2(BlockID id, std::initializer_list<ParamDef> definitions, const char* internalName = "");
    ~ParamBlockDesc2();

    BlockID ID() const { return id_; }
    const char* InternalName() const { return internalName_; }
    int Count() const { return static_cast<int>(definitions_.size()); }
    const ParamDef& GetParamDefByIndex(int index) const { return definitions_[static_cast<size_t>(index)]; }

    /// Both answer -1 for an unknown parameter.
    int IDtoIndex(ParamID id) const;
    int NameToIndex(const char* name) const;

private:
    BlockID id_;
    const char* internalName_ = "";
    std::vector<ParamDef> definitions_;
};

/// The parameter values of one object, which keeps the block as one of its references.
///
/// Reading an unknown parameter or element answers zero, and writing one answers false. Integers, switches and floats
/// convert to each other, as do points and colours. Every write sends `RefMessage::Change`. Threads may read at once.
class IParamBlock2 : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return SClass_ID::ParamBlock; }

    BlockID ID() const { return desc_.ID(); }
    int NumParams() const { return desc_.Count(); }
    ReferenceMaker* GetOwner() const { return owner_; }
    const ParamBlockDesc2* GetDesc() const { return &desc_; }

    int GetInt(ParamID id, TimeValue t = 0, int element = 0) const;
    float GetFloat(ParamID id, TimeValue t = 0, int element = 0) const;
    Point3 GetPoint3(ParamID id, TimeValue t = 0, int element = 0) const;
    Color GetColor(ParamID id, TimeValue t = 0, int element = 0) const { return Color(GetPoint3(id, t, element)); }

    /// Never null; valid until the parameter is written.
    const char* GetStr(ParamID id, TimeValue t = 0, int element = 0) const;
    ReferenceTarget* GetReferenceTarget(ParamID id, TimeValue t = 0, int element = 0) const;
    INode* GetINode(ParamID id, TimeValue t = 0, int element = 0) const;
    Texmap* GetTexmap(ParamID id, TimeValue t = 0, int element = 0) const;

    /// An animatable parameter gets a key at `t` while `Interface::Animating` is on or once it has keys, and blends
    /// linearly between its keys. False when the type does not fit or the validator refuses.
    bool SetValue(ParamID id, TimeValue t, int value, int element = 0);
    bool SetValue(ParamID id, TimeValue t, float value, int element = 0);
    bool SetValue(ParamID id, TimeValue t, const Point3& value, int element = 0);
    bool SetValue(ParamID id, TimeValue t, const Color& value, int element = 0);
    bool SetValue(ParamID id, TimeValue t, const char* value, int element = 0);
    bool SetValue(ParamID id, TimeValue t, ReferenceTarget* value, int element = 0);

    /// The number of elements: 1 for a parameter that is no table, 0 for an unknown one.
    int Count(ParamID id) const;

    /// Tables only. New elements take the definition's initial value.
    bool SetCount(ParamID id, int count);
    bool InsertElements(ParamID id, int at, int count);
    bool Delete(ParamID id, int at, int count);

    template <class T>
    bool Insert(ParamID id, int at, int count, const T* values)
    {
        bool stored = InsertElements(id, at, count);
        for (int i = 0; stored && i < count; ++i)
            stored = SetValue(id, 0, values[i], at + i);
        return stored;
    }

    template <class T>
    bool Append(ParamID id, int count, const T* values)
    {
        return Insert(id, Count(id), count, values);
    }

    int NumRefs() override { return references_.Count(); }
    ReferenceTarget* GetReference(int index) override { return references_[index]; }
    int HighestSetReference() override { return highestSetReference_; }

    /// Losing a referenced object is a change of the parameter that named it.
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage message, bool) override
    {
        if (message == RefMessage::TargetDeleted)
            NotifyDependents(kForever, kPartAll, RefMessage::Change);
        return RefResult::Succeed;
    }

    /// The copy shares the referenced objects that are not cloned with it, and belongs to its first dependent.
    ReferenceTarget* Clone(RemapDir& remap) override;
    void RefAdded(ReferenceMaker* maker) override { owner_ = owner_ ? owner_ : maker; }
    IOResult Save(ISave* file) override;
    IOResult Load(ILoad* file) override;

private:
    class UndoRecord;

    friend IParamBlock2* CreateParameterBlock2(const ParamBlockDesc2* desc, ReferenceMaker* owner);

    struct Key {
        TimeValue time = 0;
        PB2Value value;
    };

    struct Element {
        PB2Value value;        ///< Its `r` is unused: references live in `references_`.
        std::vector<Key> keys; ///< Sorted by time.
        int reference = -1;    ///< Index into `references_`, once one was stored.
    };

    IParamBlock2(const ParamBlockDesc2& desc, ReferenceMaker* owner);
    ~IParamBlock2() override;

    void SetReference(int index, ReferenceTarget* target) override;

    const Element* find(ParamID id, int element) const;
    PB2Value numberAt(ParamID id, TimeValue t, int element) const;
    bool store(ParamID id, TimeValue t, ParamType given, PB2Value value, int element);
    std::vector<Element>* findTable(ParamID id);
    void notifyChanged();

    /// Lets the undo system keep a parameter as it is now. References are not undone.
    void hold(ParamID id);
    bool loadElement(ILoad* file, ParamID id);

    const ParamBlockDesc2& desc_;
    ReferenceMaker* owner_;
    std::vector<std::vector<Element>> values_; ///< By parameter index.
    Tab<ReferenceTarget*> references_;
    int highestSetReference_ = -1;
    bool held_ = false; ///< Undo records may point to this block.
};

/// A block with its initial values, for `owner` to reference. Null when out of memory.
IParamBlock2* CreateParameterBlock2(const ParamBlockDesc2* desc, ReferenceMaker* owner);
