#pragma once

#include "krael/render_element.h"
#include "krael/settings.h"
#include "kutils/plugin_base.h"

#include <cstdint>
#include <span>

class INode;

namespace KUtils {

class GeometryRegistry;
class KraelContext;
class KRenderInstance;
class KraelMedium;

/// A renderer at work, as shaders and render objects see it. Optional services are found with `getInterface`.
class KraelCore : public PluginBase {
public:
    virtual GeometryRegistry& getGeometryRegistry() = 0;

    /// A context for use on the calling thread while no rays are traced, or null. Must be given back.
    virtual KraelContext* lendContext() = 0;
    virtual void returnContext(KraelContext& context) = 0;

    /// Binds an instance that no render object made to `node`, and gives it the node's lights.
    virtual void initRenderInstance(KRenderInstance& instance, INode* node) = 0;

    /// The place in the render-channel results of the element that shows a light-select index; -1 without one.
    virtual int32_t getRemappedLightSelectIndex(int32_t index) const = 0;

    /// The interface of type `Interface`, or null.
    template <class Interface>
    Interface* find()
    {
        return static_cast<Interface*>(getInterface(Interface::kID));
    }

    const RenderSettings* settings = nullptr; ///< Null outside a render.
    const FrameData* frame = nullptr;         ///< Null outside a frame.
    EmissionRouting emissionRouting;
};

/// The renderer is its own core.
using KraelRenderer = KraelCore;

/// The media that fill the whole scene.
class GlobalMediumList : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0x77b17de1;

    InterfaceID getInterfaceID() const override { return kID; }

    virtual std::span<const KraelMedium* const> media() const = 0;
};

/// Offered while an instancer asks for the render instance of one of its copies.
class InstancingInterface : public PluginInterface {
public:
    /// Each generation of instancers answers to an id of its own. Newest first.
    static constexpr InterfaceID kIDs[] = {0x2018191203, 0x2018310523, 0x2016020123, 0x2014071721};

    static InstancingInterface* find(KraelCore& core)
    {
        for (const InterfaceID id : kIDs)
            if (PluginInterface* found = core.getInterface(id))
                return static_cast<InstancingInterface*>(found);
        return nullptr;
    }

    /// Object to world for the current copy, at a time within the shutter interval.
    virtual Transform getInstanceTransform(float time) const = 0;
};

} // namespace KUtils
