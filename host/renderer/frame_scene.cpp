#include "host/renderer/frame_scene.h"

namespace Krender {

FrameScene::FrameScene(const RenderJob& renderJob)
    : job(renderJob), elements(job.elements), pluginLightSelects(elements.lightSelectsOf(-1))
{
    for (const Light& light : job.lights) {
        lights.push_back({light, elements.lightSelectsOf(int(lights.size()))});
        lights.back().direction = normalizeOrZero(light.direction);
    }
}

void FrameScene::addGenerator(int32_t index, KUtils::GeometryGenerator& generator)
{
    generator.addPrimitives(*this, index);
}

void FrameScene::removeGenerator(KUtils::GeometryGenerator& generator)
{
    generator.removePrimitives(*this, 0);
}

void FrameScene::addPrimitive(int32_t, KUtils::GenericPrimitive& primitive, KUtils::GeometryGenerator& generator,
                              int32_t id)
{
    primitive.owner = &generator;
    primitive.id = id;

    // The only kind of primitive that the SDK offers.
    KUtils::Box bounds;
    static_cast<KUtils::DynamicPrimitive<KUtils::StaticBox>&>(primitive).getBBox(bounds);
    if (!bounds.isEmpty())
        primitives.push_back({&primitive, bounds});
}

void FrameScene::removePrimitive(int32_t, KUtils::GenericPrimitive& primitive)
{
    std::erase_if(primitives, [&](const Primitive& entry) { return entry.primitive == &primitive; });
}

} // namespace Krender
