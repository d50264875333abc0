#pragma once

#include "maxsdk/material.h"
#include "maxsdk/matrix_control.h"
#include "maxsdk/object.h"

/// Places an object in the scene. Made by `Interface::CreateObjectNode`; render threads may read it.
class INode : public ReferenceTarget {
public:
    explicit INode(uint32_t handle) : handle_(handle) {}

    SClass_ID SuperClassID() override { return SClass_ID::Node; }

    /// Unique in the process and never 0.
    uint32_t GetHandle() const { return handle_; }
    const WCHAR* GetName() const { return name_.data(); }
    void SetName(const WCHAR* name) { name_ = name; }
    uint16_t GetRenderID() const { return renderId_; }
    void SetRenderID(uint16_t id) { renderId_ = id; }

    Object* GetObjectRef() const { return object_; }
    void SetObjectRef(Object* object);
    Mtl* GetMtl() const { return material_; }
    void SetMtl(Mtl* material);

    /// The base object; modifiers do not deform it here.
    ObjectState EvalWorldState(TimeValue /*t*/) const { return {object_ ? object_->FindBaseObject() : nullptr}; }

    /// Object space to world space. Objects have no offset from their node, so both agree.
    Matrix3 GetNodeTM(TimeValue t) const { return transform_.GetValue(t); }
    Matrix3 GetObjectTM(TimeValue t) const { return transform_.GetValue(t); }

    /// Sets a transform key; a single key holds for all time.
    void SetNodeTM(TimeValue t, const Matrix3& transform);
    bool IsAnimated() const { return transform_.IsAnimated(); }

    bool Renderable() const { return renderable_; }
    void SetRenderable(bool on) { renderable_ = on; }
    bool IsNodeHidden() const { return hidden_; }
    void Hide(bool hidden) { hidden_ = hidden; }
    bool GetPrimaryVisibility() const { return visibleToCamera_; }
    void SetPrimaryVisibility(bool on) { visibleToCamera_ = on; }
    bool CastShadows() const { return castsShadows_; }
    void SetCastShadows(bool on) { castsShadows_ = on; }

    /// The user properties: lines of "key = value".
    void GetUserPropBuffer(MSTR& text) const { text = userProperties_; }
    void SetUserPropBuffer(const MSTR& text) { userProperties_ = text; }

    /// False, with `value` unchanged, when no line has that key and a whole number, "true" or "false".
    bool GetUserPropInt(const WCHAR* key, int& value) const;
    void SetUserPropInt(const WCHAR* key, int value);

    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int index) override;

private:
    void SetReference(int index, ReferenceTarget* target) override;

    uint32_t handle_;
    MSTR name_;
    MSTR userProperties_;
    MatrixControl transform_;
    Object* object_ = nullptr;
    Mtl* material_ = nullptr;
    uint16_t renderId_ = 0;
    bool renderable_ = true;
    bool hidden_ = false;
    bool visibleToCamera_ = true;
    bool castsShadows_ = true;
};
