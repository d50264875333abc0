#pragma once

#include "kutils/color.h"
#include "kutils/flags.h"

#include <array>
#include <bit>
#include <cstdint>

/// The separate images that a volume can contribute to. "Raw" ones are not multiplied by the smoke's colour.
enum class RenderElement : uint32_t {
    Lighting = 0x1, ///< Without global illumination, where the two can be told apart.
    TotalLighting = 0x2,
    RawLighting = 0x4,
    RawTotalLighting = 0x8,
    DirectLight = 0x10,
    RawDirectLight = 0x20,
    GI = 0x40,
    RawGI = 0x80,
    Diffuse = 0x100,
    SelfIllumination = 0x200,
    Velocity = 0x400, ///< Motion in the image plane, in red and green.
    ObjectColor = 0x800,
    Normal = 0x1000,
    Depth = 0x2000,
    NormalizedDepth = 0x4000, ///< Asks for `Depth`, with its green divided by the ray's alpha.
};
using RenderElements = KUtils::Flags<RenderElement>;

/// One colour for each render element.
struct RenderChannels {
    static constexpr int kCount = 15;

    std::array<KUtils::Color, kCount> colors{};

    KUtils::Color& operator[](RenderElement element) { return colors[std::countr_zero(uint32_t(element))]; }
    const KUtils::Color& operator[](RenderElement element) const { return colors[std::countr_zero(uint32_t(element))]; }

    void clear() { colors.fill(KUtils::kBlack); }

    /// Adds `weight` times the chosen elements of `other`.
    void accumulate(const RenderChannels& other, RenderElements elements, const KUtils::Color& weight)
    {
        for (uint32_t bits = elements.bits() & ((1u << kCount) - 1); bits != 0; bits &= bits - 1) {
            const int index = std::countr_zero(bits);
            colors[index] += other.colors[index] * weight;
        }
    }
};
