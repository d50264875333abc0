#pragma once

#include "maxsdk/object.h"
#include "maxsdk/tab.h"

class INode;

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

/// A light as a render sees it.
class LightDesc : public InterfaceServer {
public:
    /// Null when the light affects every node.
    virtual const ExclList* GetExclList() { return nullptr; }
};

/// The descriptor of a light that has a node.
class ObjLightDesc : public LightDesc {
public:
    explicit ObjLightDesc(INode* node) : inode(node) {}

    INode* inode;
};

class LightObject : public Object {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Light; }

    /// The light's descriptor for a render, or null. It stays the object's own.
    virtual ObjLightDesc* CreateLightDesc(INode* node) = 0;
};
