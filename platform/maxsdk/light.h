#pragma once

#include "maxsdk/color.h"
#include "maxsdk/object.h"
#include "maxsdk/tab.h"

class INode;
class ShadeContext;

/// The nodes that a light leaves out or, with `kInclude`, the only ones it affects.
class ExclList {
public:
    static constexpr uint32_t kInclude = 0x1;
    static constexpr uint32_t kAffectsIllumination = 0x2;
    static constexpr uint32_t kAffectsShadowCasting = 0x4;

    bool TestFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }

    void AddNode(INode* node) { nodes_.Append(node); }

    /// The node's index in the list, or -1.
    int FindNode(INode* node) const { return nodes_.Find(node); }

private:
    Tab<INode*> nodes_;
    uint32_t flags_ = kAffectsIllumination | kAffectsShadowCasting;
};

/// A light as a render sees it. 3ds Max and the renderers call it through its table, whose order this keeps.
class LightDesc : public InterfaceServer {
public:
    /// Frees the descriptor in the module that made it.
    virtual void DeleteThis() { delete this; }

    /// Null when the light affects every node.
    virtual const ExclList* GetExclList() { return nullptr; }

    /// For materials and maps that do their own lighting: the light that arrives at the context's point, the unit
    /// direction it comes from, and the factors for highlights and for diffuse shading. False when none arrives.
    virtual bool Illuminate(ShadeContext&, const Point3& /*normal*/, Color& /*color*/, Point3& /*direction*/,
                            float& /*dotNL*/, float& /*diffuseCoefficient*/)
    {
        return false;
    }

    virtual Point3 LightPosition() { return {}; }
};

/// The descriptor of a light that has a node.
class ObjLightDesc : public LightDesc {
public:
    explicit ObjLightDesc(INode* node) : inode(node) {}

    Point3 LightPosition() override { return lightToWorld.GetTrans(); }

    virtual int reservedQuery1() { return 0; }

    /// Brings the descriptor up to date for a frame, before anything is shaded. Answers 1.
    virtual int Update(TimeValue /*t*/) { return 1; }
    virtual void UpdateGlobalLightLevel(const Color& /*level*/) {}
    /// Brings what depends on the view up to date. Answers 1.
    virtual int UpdateViewDepParams(const Matrix3& /*worldToCamera*/) { return 1; }

    virtual void reservedOperation1() {}

    INode* inode;
    Matrix3 lightToWorld;           ///< Set by the renderer.
    bool atmosphereShadows = false; ///< Atmospheric effects cast shadows from this light.
};

class LightObject : public Object {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Light; }

    /// The light's descriptor for a render, or null. It stays the object's own.
    virtual ObjLightDesc* CreateLightDesc(INode* node) = 0;
};
