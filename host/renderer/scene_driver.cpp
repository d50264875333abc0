/*
 * Turns the nodes and atmospheric effects of the application's scene into the lights, meshes,
 * instances and effects of one frame. `begin` first announces the render to effects and base
 * objects, then sorts each node by what its object can do, and last starts the frame for
 * everything collected. What has been begun is recorded in the member lists, and the destructor
 * walks them to send the matching end calls. An abort cuts the collecting short but not the
 * ending.
 */
#include "host/renderer/scene_driver.h"

#include "host/renderer/progress.h"
#include "maxsdk/core.h"
#include "maxsdk/light.h"

#include <algorithm>
#include <ranges>
#include <unordered_set>

namespace Krender {

namespace {

Object* baseObjectOf(INode* node)
{
    // Nodes that share an object get the same pointer here, which is what the duplicate check in
    // `announceRender` relies on.
    return node && node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
}

bool isRendered(const INode& node)
{
    return node.Renderable() && !node.IsNodeHidden();
}

} // namespace

void SceneDriver::begin()
{
    Interface& max = *GetCOREInterface();
    max.SetTime(time_);
    announceRender();
    RenderProgress& progress = RenderProgress::instance();
    // The count is read again on each pass, because plug-ins may add or delete nodes while the
    // loop runs.
    for (int i = 0; i < max.NumNodes() && !progress.isAborted(); ++i)
        addNode(*max.GetNode(i));
    beginFrame();
}

void SceneDriver::announceRender()
{
    Interface& max = *GetCOREInterface();
    for (int i = 0; i < max.NumAtmospheric(); ++i) {
        // Stored before the call, so that the destructor ends the effect even if its `RenderBegin`
        // throws.
        if (Atmospheric* effect = max.GetAtmospheric(i))
            announcedEffects_.emplace_back(effect)->RenderBegin(time_);
    }

    std::vector<uint32_t> handles;
    std::unordered_set<Object*> seen;
    for (int i = 0; i < max.NumNodes(); ++i) {
        // An object shared by three nodes is announced once, through the first of them. Nodes
        // without an object share the null entry, and the one handle that this lets in is dropped
        // by the next loop.
        if (seen.insert(baseObjectOf(max.GetNode(i))).second)
            handles.push_back(max.GetNode(i)->GetHandle());
    }

    // Every node is told, even after an abort, since some are begun by others already and must hear the end.
    for (const uint32_t handle : handles) {
        // All handles were gathered before the first `RenderBegin`, which may delete nodes. A
        // handle whose node has gone is skipped.
        if (Object* object = baseObjectOf(max.GetINodeByHandle(handle))) {
            announcedNodes_.push_back(handle);
            object->RenderBegin(time_);
        }
    }
}

void SceneDriver::addNode(INode& node)
{
    Object* object = baseObjectOf(&node);
    if (!object)
        return;
    if (Mtl* material = node.GetMtl()) {
        // `Update` narrows the interval it is given, so it starts from forever. The result is not
        // needed, since the scene is built for a single time.
        Interval validity = kForever;
        material->Update(time_, validity);
    }

    // Asked first, so an object that draws itself is not also taken as a light or mesh. Hidden
    // nodes pass this test too, unlike the other two.
    if (void* drawsItself = object->GetInterface(KUtils::kRenderObjectInterface))
        addRenderObject(node, *static_cast<KUtils::KRenderObject*>(drawsItself));
    else if (object->SuperClassID() == SClass_ID::Light && isRendered(node))
        addLight(node, *object);
    else if (object->SuperClassID() == SClass_ID::GeomObject && isRendered(node))
        addMesh(node, *object);
}

void SceneDriver::addLight(INode& node, Object& object)
{
    ObjLightDesc* descriptor = static_cast<LightObject&>(object).CreateLightDesc(&node);
    void* rendererSide = descriptor ? descriptor->GetInterface(KUtils::KRenderLight::kInterfaceId) : nullptr;
    if (!rendererSide)
        return;
    // The light must know its place before its `renderBegin` is called below.
    descriptor->lightToWorld = node.GetObjectTM(time_);
    scene_.pluginLights.push_back({descriptor, static_cast<KUtils::KRenderLight*>(rendererSide)});
    scene_.pluginLights.back().light->renderBegin(&core_);
}

void SceneDriver::addMesh(INode& node, Object& object)
{
    Object* converted = object.ConvertToType(time_, triObjectClassID);
    if (!converted)
        return;

    const Mesh& mesh = static_cast<TriObject*>(converted)->GetMesh();
    const bool blurred = scene_.job.motionBlur;
    if (mesh.getNumFaces() > 0) {
        // With motion blur only the node's transform is taken at both ends of the shutter; the
        // mesh itself is the one converted at `time_`. The shutter times come from the core, so
        // its `begin` must have run.
        scene_.meshes.emplace_back(node, mesh, blurred ? TimeValue(core_.frame->shutterOpen) : time_,
                                   blurred ? TimeValue(core_.frame->shutterClose) : time_);
    }
    // The conversion may return the object itself, which belongs to the scene. Only a temporary is
    // deleted, and `SceneMesh` has its own copy of the mesh by then.
    if (converted != &object)
        converted->DeleteMe();
}

void SceneDriver::addRenderObject(INode& node, KUtils::KRenderObject& object)
{
    // Nodes may share a render object: it is begun once, yet each node gets its own instance. An
    // object whose `init` fails is not stored, so the next node that shares it tries again.
    if (std::ranges::find(objects_, &object) == objects_.end()) {
        if (!object.init(&node, &core_))
            return;
        objects_.emplace_back(&object)->renderBegin(time_, &core_);
    }

    // A hidden node takes part too, without its geometry: it may still give light.
    addInstance(node, object, nullptr, isRendered(node));
    for (const Instancer& instancer : scene_.job.instancers) {
        if (instancer.node == &node) {
            for (const Matrix3& copy : instancer.transforms)
                addInstance(node, object, &copy, true);
        }
    }
}

void SceneDriver::addInstance(INode& node, KUtils::KRenderObject& object, const Matrix3* copy, bool visible)
{
    core_.setCurrentCopy(copy);
    // The index is the place the instance will take in `instances_`. With two stored, the next
    // gets 2; if none is created, 2 is offered again, so the numbers have no gaps.
    if (KUtils::KRenderInstance* instance = object.createRenderInstance(&node, &core_, int32_t(instances_.size()))) {
        instances_.push_back({&object, instance, copy, visible});
        instance->renderBegin(time_, &core_);
    }
    core_.setCurrentCopy(nullptr);
}

void SceneDriver::beginFrame()
{
    RenderProgress& progress = RenderProgress::instance();
    // Objects start the frame before any of their instances do.
    for (KUtils::KRenderObject* object : objects_)
        object->frameBegin(time_, &core_);
    for (const Instance& entry : instances_) {
        if (progress.isAborted())
            return;
        // The copy is set around the calls for each instance, so that the plug-in finds the
        // transform it was created with, and is cleared before the next one.
        core_.setCurrentCopy(entry.copy);
        entry.instance->frameBegin(time_, &core_);
        if (entry.visible)
            entry.instance->registerPrimitive(&core_);
        core_.setCurrentCopy(nullptr);
    }

    for (Atmospheric* effect : announcedEffects_) {
        if (progress.isAborted() || !effect->Active(time_))
            continue;
        Interval validity = kForever;
        scene_.atmospherics.emplace_back(effect)->Update(time_, validity);
    }
}

SceneDriver::~SceneDriver()
{
    // Instances go in reverse order and before the objects that made them, because each object
    // must still be usable to delete its own.
    for (const Instance& entry : instances_ | std::views::reverse) {
        entry.instance->frameEnd(&core_);
        entry.instance->renderEnd(&core_);
        entry.object->deleteRenderInstance(entry.instance);
    }
    for (KUtils::KRenderObject* object : objects_) {
        object->frameEnd(&core_);
        object->renderEnd(&core_);
    }
    for (Atmospheric* effect : announcedEffects_)
        effect->RenderEnd(time_);
    for (const uint32_t handle : announcedNodes_) {
        // The node may have been deleted during the render, so it is looked up once more.
        if (Object* object = baseObjectOf(GetCOREInterface()->GetINodeByHandle(handle)))
            object->RenderEnd(time_);
    }
}

} // namespace Krender
