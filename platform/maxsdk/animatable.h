#pragma once

#include "maxsdk/class_id.h"
#include "maxsdk/heap.h"
#include "maxsdk/interval.h"
#include "maxsdk/text.h"

class IParamBlock2;
using BlockID = int16_t;

/// Something that may offer further interfaces.
class InterfaceServer : public MaxHeapOperators {
public:
    virtual ~InterfaceServer() = default;

    /// The interface of that id, or null. The caller casts the answer to exactly the type that the id names.
    virtual void* GetInterface(Interface_ID) { return nullptr; }
};

/// The root of everything in a scene.
class Animatable : public InterfaceServer {
public:
    using InterfaceServer::GetInterface;
    virtual void* GetInterface(uint32_t /*id*/) { return nullptr; }

    /// Frees the object in the module that made it. Use `ReferenceMaker::DeleteMe` for anything with references.
    virtual void DeleteThis() { delete this; }

    // The table keeps 3ds Max's order, since 3ds Max calls the operations of the plug-ins' objects.

    virtual void GetClassName(MSTR& name) { name = MSTR(); }
    virtual Class_ID ClassID() { return {}; }
    virtual SClass_ID SuperClassID() { return SClass_ID::None; }

    /// Bracket the time for which the object's rollouts are shown. Unless they are removed they may be used again.
    virtual void BeginEditParams() {}
    virtual void EndEditParams(bool /*removeRollouts*/) {}

    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int /*index*/) { return nullptr; }
    virtual MSTR SubAnimName(int /*index*/) { return {}; }

    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int /*index*/) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }

    /// A renderer brackets each render with these, on every node's object and on every atmospheric effect.
    virtual void RenderBegin(TimeValue /*t*/) {}
    virtual void RenderEnd(TimeValue /*t*/) {}
};
