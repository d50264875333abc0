#pragma once

#include "host/renderer/element_set.h"
#include "host/renderer/renderer.h"
#include "host/renderer/scene_mesh.h"
#include "krael/render_light.h"
#include "maxsdk/atmospheric.h"
#include "maxsdk/light.h"

#include <vector>

namespace Krender {

/// Everything that the rays of one frame can meet. Filled on the control thread; render threads only read it.
class FrameScene final : public KUtils::GeometryRegistry {
public:
    struct Primitive {
        KUtils::GenericPrimitive* primitive;
        KUtils::Box bounds;
    };

    /// A light of the job, with its direction normalised.
    struct OwnLight : Light {
        uint64_t lightSelects = 0;
    };

    /// The two faces of a light of the scene.
    struct PluginLight {
        LightDesc* descriptor;
        KUtils::KRenderLight* light;
    };

    explicit FrameScene(const RenderJob& renderJob);

    void forgetResource(int32_t index, KUtils::Resource& resource) override;
    void addPrimitive(int32_t index, KUtils::GenericPrimitive& primitive, KUtils::GeometryGenerator& generator,
                      int32_t id) override;
    void removePrimitive(int32_t index, KUtils::GenericPrimitive& primitive) override;
    int32_t newNumber() override { return nextNumber_++; }
    void addGenerator(int32_t index, KUtils::GeometryGenerator& generator) override;
    void removeGenerator(KUtils::GeometryGenerator& generator) override;

    const RenderJob& job;
    ElementSet elements;
    std::vector<SceneMesh> meshes;
    std::vector<Primitive> primitives;
    std::vector<OwnLight> lights;
    std::vector<PluginLight> pluginLights;
    uint64_t pluginLightSelects;
    std::vector<Atmospheric*> atmospherics;

private:
    struct Generator {
        KUtils::GeometryGenerator* generator;
        int32_t index; ///< The number it was added under, which its removal hands back.
    };

    int32_t nextNumber_ = 0;
    std::vector<Generator> generators_;
};

} // namespace Krender
