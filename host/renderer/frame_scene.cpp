#include "host/renderer/frame_scene.h"

#include <algorithm>

namespace Krender {

FrameScene::FrameScene(const RenderJob& renderJob)
    : job(renderJob), elements(job.elements), pluginLightSelects(elements.lightSelectsOf(-1))
{
    for (const Light& light : job.lights) {
        lights.push_back({light, elements.lightSelectsOf(int(lights.size()))});
        lights.back().direction = normalizeOrZero(light.direction);
    }
}

// The renderer adds and removes through the resource's own table, so a generator of another build answers in
// its own way; the caller argument is one that the SDK's defaults do not read.

void FrameScene::addGenerator(int32_t index, KUtils::GeometryGenerator& generator)
{
    generators_.push_back({&generator, index});
    generator.addToRegistry(nullptr, index, *this);
}

void FrameScene::removeGenerator(KUtils::GeometryGenerator& generator)
{
    const auto added = std::ranges::find(generators_, &generator, &Generator::generator);
    if (added != generators_.end())
        generator.removeFromRegistry(nullptr, added->index, *this);
}

void FrameScene::forgetResource(int32_t index, KUtils::Resource& resource)
{
    std::erase_if(generators_, [&](const Generator& entry) {
        return entry.index == index && static_cast<KUtils::Resource*>(entry.generator) == &resource;
    });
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
