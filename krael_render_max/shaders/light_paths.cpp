// Routing emitted light to the elements of a renderer that assembles them from whole light paths.

#include "kutils/render_channel_results.h"
#include "kutils/shade_data.h"
#include "shaders/volume_shader_krael.h"

#include <algorithm>
#include <span>

using KUtils::Color;
using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::RenderElementType;

namespace {

// The keys of a light path: the top four bits tell the criterion, the rest its value.
constexpr uint64_t kEmissionKey = 0x1000000000000000 | 1 << 11;
constexpr uint64_t kLightSetCriterion = 0x2000000000000000;
constexpr uint64_t kEmitterKey = 0x3000000000000001;
constexpr int kLightSetBits = 60;

void addAtIndex(KraelContext& context, int index, const Color& color)
{
    context.lightSelect.add(index, color * context.lightSelectMultiplier);
}

/// A hit that has channels writes the element itself. Any other passes the light up the path under `index`.
void setElement(KraelContext& context, RenderElementType type, int index, const Color& color)
{
    if (index >= 0 && context.channels)
        context.channels->setAlias(int(type), color);
    else
        addAtIndex(context, index, color);
}

void setLightSelect(KraelContext& context, int channel, int index, const Color& color)
{
    if (context.channels)
        context.channels->setChannel(channel, color);
    else
        addAtIndex(context, index, color);
}

void addIndirectLight(KraelContext& context, const KUtils::EmissionRouting& routing, const Color& color)
{
    const std::pair<RenderElementType, int> targets[] = {{RenderElementType::Caustics, routing.caustics},
                                                         {RenderElementType::GI, routing.gi},
                                                         {RenderElementType::Reflection, routing.reflection}};
    for (const auto& [type, index] : targets) {
        setElement(context, type, index, color);
        if (!context.channels && index >= 0 && index < KUtils::kMaxLightSelects)
            context.receivedLightSelects |= uint64_t{1} << index;
    }
}

uint64_t lightSetKey(const KraelContext& context)
{
    using KUtils::DefaultKraelShadeData;
    KUtils::KraelShadeData* data = context.hit.shadeData;
    const auto* ids =
        data ? static_cast<DefaultKraelShadeData*>(data->getInterface(DefaultKraelShadeData::kID)) : nullptr;
    const int set = ids ? ids->getLightSet(context) : -1;
    return kLightSetCriterion | (set >= 0 && set < kLightSetBits ? uint64_t{1} << set : 0);
}

/// The child that `key` leads to; null when there is none, or no node.
const KUtils::LightPathNode* descend(const KUtils::LightPathNode* node, uint64_t key)
{
    if (!node)
        return nullptr;
    const std::span children(node->children, size_t(node->childCount));
    const auto found = std::ranges::find_if(children, [&](const auto& child) { return (child.mask & key) == key; });
    return found != children.end() ? &*found : nullptr;
}

bool showsEmission(const KUtils::FilteredLightSelect& element, const KraelContext& context)
{
    const KUtils::LightPathNode* node = descend(&element.tree, kEmissionKey);
    if (element.filtersByLightSet)
        node = descend(node, lightSetKey(context));
    if (element.filtersByEmitter)
        node = descend(node, kEmitterKey);
    return node && node->childCount == 0;
}

} // namespace

void VolumeShaderKrael::addRenderElementContribution(KraelContext& context, const Color& color)
{
    if (color.sum() == 0.0f)
        return;

    const KUtils::EmissionRouting& routing = context.core->emissionRouting;
    if (context.ray.flags.has(RayFlag::Gathered))
        addAtIndex(context, routing.gathered, color);

    if (context.ray.flags.hasAny({RayFlag::Reflection, RayFlag::GI, RayFlag::Gathered, RayFlag::Coat})) {
        addIndirectLight(context, routing, color);
    } else { // Seen directly, emission is no lighting, but it hides the lighting behind it.
        setElement(context, RenderElementType::Lighting, routing.lighting, KUtils::kBlack);
        setElement(context, RenderElementType::Specular, routing.specular, KUtils::kBlack);
    }

    if (const int index = routing.selfIllumination; index >= 0)
        setLightSelect(context, context.core->getRemappedLightSelectIndex(index), index, color);

    for (const KUtils::FilteredLightSelect& element : routing.filtered) {
        if ((element.lightMask & context.lightSelect.wanted) != 0 && showsEmission(element, context))
            setLightSelect(context, element.channel, element.index, color);
    }
}
