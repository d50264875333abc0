#pragma once

#include "host/renderer/render_core.h"
#include "krael/render_object.h"

#include <vector>

namespace Krender {

/// Takes the objects of the 3ds Max scene through one render: whatever `begin` has begun, the destructor ends.
class SceneDriver {
public:
    SceneDriver(RenderCore& core, FrameScene& scene) : core_(core), scene_(scene), time_(scene.job.time) {}
    SceneDriver(const SceneDriver&) = delete;
    ~SceneDriver();

    /// Fills the frame's scene.
    void begin();

private:
    struct Instance {
        KUtils::KRenderObject* object;
        KUtils::KRenderInstance* instance;
        const Matrix3* copy; ///< Null for the node's own instance.
        bool visible;
    };

    void announceRender();
    void addNode(INode& node);
    void addLight(INode& node, Object& object);
    void addMesh(INode& node, Object& object);
    void addRenderObject(INode& node, KUtils::KRenderObject& object);
    void addInstance(INode& node, KUtils::KRenderObject& object, const Matrix3* copy, bool visible);
    void beginFrame();

    RenderCore& core_;
    FrameScene& scene_;
    TimeValue time_;
    std::vector<uint32_t> announcedNodes_; ///< By handle, because plug-ins add and delete nodes as renders come and go.
    std::vector<Atmospheric*> announcedEffects_;
    std::vector<KUtils::KRenderObject*> objects_;
    std::vector<Instance> instances_;
};

} // namespace Krender
