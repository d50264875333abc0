// Choosing the render elements of a ray, and handing them to the renderer.

#include "kutils/render_channel_results.h"
#include "shaders/element_types.h"
#include "shaders/illuminator_krael.h"

using KUtils::Color;

// Walks back from the end, so of two matches the later wins: with the type at 0 and 2 it returns
// 2. When nothing matches, the index runs down to -1, which is the answer as it stands.
int VolumeShaderKrael::findRenderElement(const KUtils::RenderElementList* list, KUtils::RenderElementType type)
{
    if (!list)
        return -1;
    const std::span<const KUtils::RenderElement> elements = list->elements();
    int index = int(elements.size()) - 1;
    while (index >= 0 && elements[index].type != type)
        --index;
    return index;
}

void VolumeShaderKrael::IlluminatorKrael::beginShading()
{
    if (!context_)
        return;

    const KUtils::RayState& ray = context_->ray;
    const bool isGeometry = volume && !volume->flags.has(VolumeFlag::Atmospheric);
    const bool fromPaths = context_->settings().elementsFromPaths;
    const auto* list = ray.level == 0 || fromPaths ? context_->core->find<KUtils::RenderElementList>() : nullptr;
    const RenderElements shown = elementsShownBy(list);

    // The elements shown directly belong to level 0; deeper rays keep an empty mask unless the
    // tests further down add to it.
    renderElementMask = {};
    if (list && ray.level == 0) {
        renderElementMask = shown;
        if (ray.flags.has(KUtils::RayFlag::Shadow))
            renderElementMask.clear(RenderElement::ObjectColor);
        if (isGeometry && ray.depth == 0 && ray.isCameraRay() && ray.mode == KUtils::RayMode::ColorAndNormal)
            renderElementMask.set(RenderElement::Normal);
    }
    // Not tied to level 0: `endShading` reports this channel as a contribution at whichever level
    // the light was met.
    if (fromPaths && shown.has(RenderElement::GI))
        renderElementMask.set(RenderElement::SelfIllumination);
    if (isGeometry && !volume->flags.has(VolumeFlag::LightCache))
        renderElementMask.set(RenderElement::Diffuse); // Carries the albedo to the deferred lighting.
    beginSample();
}

void VolumeShaderKrael::IlluminatorKrael::beginSample()
{
    latestLight_ = LightSource::None;
    gatheredLightSelect_.clear();
    // A mask of Diffuse alone resets its one channel instead of clearing them all, and an empty
    // mask needs no reset.
    if (renderElementMask == RenderElement::Diffuse)
        renderChannels[RenderElement::Diffuse] = KUtils::kBlack;
    else if (!renderElementMask.isEmpty())
        renderChannels.clear();
}

void VolumeShaderKrael::IlluminatorKrael::endShading()
{
    if (!context_)
        return;

    // Comes before the test for channels, so light selects are passed on even where there are no
    // channels to fill.
    context_->lightSelect.add(gatheredLightSelect_, context_->lightSelectMultiplier);
    RenderElements written = renderElementMask;
    if (context_->settings().elementsFromPaths) {
        // When elements are built from paths, Lighting and GI are not written as channels;
        // self-illumination goes out as a contribution.
        written.clear({RenderElement::Lighting, RenderElement::GI});
        if (wants(RenderElement::SelfIllumination))
            addRenderElementContribution(*context_, renderChannels[RenderElement::SelfIllumination]);
    }
    if (!context_->channels)
        return;

    for (const auto& [element, type] : kElementBindings) {
        auto* results = element == RenderElement::ObjectColor ? context_->matteChannels : context_->channels;
        if (results && written.has(element))
            results->setAlias(int(type), renderChannels[element]);
    }
}

void VolumeShaderKrael::IlluminatorKrael::scaleResults(float factor)
{
    if (!context_)
        return;
    if (context_->channels)
        context_->channels->scale(Color(factor), KUtils::AccumulationMode::Sum);
    gatheredLightSelect_.scale(factor);
}

void VolumeShaderKrael::IlluminatorKrael::addLightSelect(const Color& weight)
{
    // The source that lit the sample last decides: cached results are weighted by the diffuse
    // channel as well, a lighting context passes on its own, and with `None` nothing is added.
    if (latestLight_ == LightSource::Cache)
        gatheredLightSelect_.add(cachedLightSelect_, weight * diffuseChannel);
    else if (latestLight_ == LightSource::LightingContext && lighting_)
        passOnResults(*lighting_, weight);
}

LightSelectResults& VolumeShaderKrael::IlluminatorKrael::beginCachedLightSelect()
{
    cachedLightSelect_.restart(context_ ? context_->getThreadData().lightingResultsAllocator : nullptr);
    // From here on `addLightSelect` reads the cached results, so the caller has to fill them
    // first.
    latestLight_ = LightSource::Cache;
    return cachedLightSelect_;
}
