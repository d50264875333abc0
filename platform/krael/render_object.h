#pragma once

#include "krael/context.h"
#include "krael/core.h"
#include "maxsdk/heap.h"
#include "maxsdk/interval.h"
#include "maxsdk/point3.h"

#include <cstdint>

class INode;
class LightDesc;
class Mesh;
class Mtl;
class Object;
class ObjLightDesc;

namespace KUtils {

class KRenderObject;
class LightList;

/// A scene object that draws itself answers `GetInterface(kRenderObjectInterface)` with its `KRenderObject*`.
inline constexpr uint32_t kRenderObjectInterface = 0x4b52004f;

/// One placement of a render object. The renderer calls `renderBegin`; for each frame `frameBegin`, `registerPrimitive`
/// and, after the last ray, `frameEnd`; then `renderEnd`. All of that happens on its control thread.
class KRenderInstance : public MaxHeapOperators {
public:
    enum class Flag : uint32_t {
        OwnGeometry = 0x4, ///< The instance hands over primitives instead of a mesh.
    };

    virtual ~KRenderInstance() = default;

    void init(KRenderObject* owner, INode* placedBy, KraelCore* renderer, int32_t id)
    {
        renderObject = owner;
        node = placedBy;
        core = renderer;
        renderId = id;
    }

    // The renderer host calls all of these through the table, whose order they keep.

    /// The next instance of the host's list, or null.
    virtual KRenderInstance* Next() { return nullptr; }

    virtual Interval meshValidity() const { return kNever; }

    virtual int NumLights() { return 0; }
    virtual LightDesc* Light(int /*index*/) { return nullptr; }
    virtual bool CastsShadowsFrom(const ObjLightDesc& /*light*/) { return true; }
    virtual INode* GetINode() { return node; }
    virtual Object* GetEvalObject() { return nullptr; }
    virtual uint32_t MtlRequirements(int /*materialId*/, int /*face*/) { return 0; }

    // The queries of the mesh's faces and vertices, which an instance without a mesh answers as these do.
    virtual Point3 faceQuery1(int /*face*/) { return {0.0f, 0.0f, 1.0f}; }
    virtual Point3 faceQuery2(int /*face*/) { return {0.0f, 0.0f, 1.0f}; }
    virtual void faceNormals(int /*face*/, Point3 normals[3])
    {
        normals[0] = normals[1] = normals[2] = {0.0f, 0.0f, 1.0f};
    }
    virtual Point3 faceQuery3(int /*face*/) { return {}; }
    virtual void facePoints1(int /*face*/, Point3 points[3]) { points[0] = points[1] = points[2] = {}; }
    virtual void facePoints2(int /*face*/, Point3 points[3]) { points[0] = points[1] = points[2] = {}; }
    virtual int faceQuery4(int /*face*/) { return 0; }

    virtual Mtl* GetMtl(int /*face*/) { return nullptr; }

    virtual void renderBegin(TimeValue, KraelCore*) {}
    virtual void frameBegin(TimeValue, KraelCore*) {}
    virtual void registerPrimitive(KraelCore*) {}
    virtual void frameEnd(KraelCore*) {}
    virtual void renderEnd(KraelCore*) {}

    virtual void sampleDisplacementMap() {}
    virtual void compileDisplacementMap() {}
    virtual void updateIPRState() {}

    /// Shades the context's hit with the material of the node.
    void fullShade(KraelContext& context) { context.shadeWithMaterial(*this); }

    /// What the renderer wants back as `SurfaceInfo::extraData` for the hits of this instance.
    void* getRendererData() { return this; }

    KRenderObject* renderObject = nullptr;
    INode* node = nullptr;
    KraelCore* core = nullptr;
    int32_t renderId = 0;
    const char* name = "";
    Flags<Flag> flags;
    Mesh* mesh = nullptr; ///< Not owned.
    Box3 objectBox;
    LightList* lights = nullptr; ///< The renderer's, for the current render; null stands for all lights.
};

/// The renderer's view of a scene object that draws itself.
class KRenderObject {
public:
    virtual ~KRenderObject() = default;

    /// Non-zero on success.
    virtual int init(INode*, KraelCore*) { return 1; }

    /// Null when the node is not to be rendered. May be called for several nodes at once.
    virtual KRenderInstance* createRenderInstance(INode* node, KraelCore* core, int32_t renderId) = 0;
    virtual void deleteRenderInstance(KRenderInstance* instance) = 0;

    virtual void renderBegin(TimeValue, KraelCore*) {}
    virtual void renderEnd(KraelCore*) {}
    virtual void frameBegin(TimeValue, KraelCore*) {}
    virtual void frameEnd(KraelCore*) {}

    /// Does nothing; it only closes the table, which render objects built elsewhere share.
    virtual void reserved() {}

    /// Declares that the object subtracts `FrameData::sceneOffset` itself.
    void setDoesSceneOffset(bool does) { doesSceneOffset_ = does; }
    bool doesSceneOffset() const { return doesSceneOffset_; }

private:
    bool doesSceneOffset_ = false;
};

/// The renderer's side of a material, which answers `GetInterface(KraelMaterial::kID)` with it.
class KraelMaterial {
public:
    static constexpr uint32_t kID = 0x13072005;

    /// What fills the objects that have this material, or null.
    virtual KraelMedium* getMedium(const KraelContext& context) = 0;

protected:
    ~KraelMaterial() = default;
};

} // namespace KUtils
