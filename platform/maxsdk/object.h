#pragma once

#include "maxsdk/matrix_control.h"
#include "maxsdk/mesh.h"
#include "maxsdk/reference.h"

inline constexpr Class_ID triObjectClassID{0x9, 0};

/// What a node shows: geometry, a light, a camera or a helper. Several nodes may share one object.
class Object : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return SClass_ID::GeomObject; }

    /// The object under all modifiers.
    virtual Object* FindBaseObject() { return this; }

    /// The times around `t` for which the object stays as it is.
    virtual Interval ObjectValidity(TimeValue /*t*/) { return kForever; }

    /// Answers itself, a new object that the caller must `DeleteMe`, or null when it cannot be converted.
    virtual Object* ConvertToType(TimeValue /*t*/, Class_ID type) { return type == ClassID() ? this : nullptr; }
};

struct ObjectState {
    Object* obj = nullptr;
};

class TriObject : public Object {
public:
    TriObject() = default;
    explicit TriObject(Mesh mesh) : mesh_(std::move(mesh)) {}

    Class_ID ClassID() override { return triObjectClassID; }

    /// Whoever changes the mesh sends `RefMessage::Change`.
    Mesh& GetMesh() { return mesh_; }

private:
    Mesh mesh_;
};

class Modifier : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Modifier; }

    bool IsEnabled() const { return enabled_; }
    void Enable(bool enabled) { enabled_ = enabled; }

private:
    bool enabled_ = true;
};

/// Moves the object within its node.
class XFormModifier : public Modifier {
public:
    static constexpr Class_ID kClassId{0x25215824, 0};

    Class_ID ClassID() override { return kClassId; }

    MatrixControl gizmo;
    MatrixControl center; ///< Applied before `gizmo`.
};

/// An object with a stack of modifiers, the topmost first.
class IDerivedObject : public Object {
public:
    explicit IDerivedObject(Object* object);

    SClass_ID SuperClassID() override { return SClass_ID::DerivedObject; }
    Object* FindBaseObject() override { return GetObjRef() ? GetObjRef()->FindBaseObject() : nullptr; }

    Object* GetObjRef() const { return static_cast<Object*>(references_[0]); }
    int NumModifiers() const { return references_.Count() - 1; }
    Modifier* GetModifier(int index) const { return static_cast<Modifier*>(references_[index + 1]); }

    /// Adds a modifier below those already there.
    void AddModifier(Modifier* modifier);

    int NumRefs() override { return references_.Count(); }
    ReferenceTarget* GetReference(int index) override { return references_[index]; }

private:
    void SetReference(int index, ReferenceTarget* target) override { references_[index] = target; }

    Tab<ReferenceTarget*> references_{nullptr};
};
