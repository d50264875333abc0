#pragma once

#include "krael/render_element.h"
#include "volume/render_elements.h"

#include <array>

/// Which of the renderer's elements shows which of a volume's.
struct ElementBinding {
    RenderElement element;
    KUtils::RenderElementType type;
};

/// In the order in which they are written.
inline constexpr std::array<ElementBinding, 12> kElementBindings{{
    {RenderElement::Lighting, KUtils::RenderElementType::Lighting},
    {RenderElement::GI, KUtils::RenderElementType::GI},
    {RenderElement::TotalLighting, KUtils::RenderElementType::TotalLighting},
    {RenderElement::RawLighting, KUtils::RenderElementType::RawLighting},
    {RenderElement::RawTotalLighting, KUtils::RenderElementType::RawTotalLighting},
    {RenderElement::DirectLight, KUtils::RenderElementType::Shadow},
    {RenderElement::RawDirectLight, KUtils::RenderElementType::RawShadow},
    {RenderElement::RawGI, KUtils::RenderElementType::RawGI},
    {RenderElement::Diffuse, KUtils::RenderElementType::Diffuse},
    {RenderElement::SelfIllumination, KUtils::RenderElementType::SelfIllumination},
    {RenderElement::Velocity, KUtils::RenderElementType::Velocity},
    {RenderElement::ObjectColor, KUtils::RenderElementType::ObjectColor},
}};

/// The volume's elements that a render shows. The list may be null.
inline RenderElements elementsShownBy(const KUtils::RenderElementList* list)
{
    RenderElements shown;
    if (!list)
        return shown;
    for (const KUtils::RenderElement& element : list->elements()) {
        for (const ElementBinding& binding : kElementBindings) {
            if (binding.type == element.type)
                shown.set(binding.element);
        }
    }
    return shown;
}
