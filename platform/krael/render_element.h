#pragma once

#include "kutils/plugin_base.h"

#include <cstdint>
#include <span>

namespace KUtils {

/// The kinds of extra image that a render can produce. Each is also the channel id under which shaders write it.
enum class RenderElementType : int32_t {
    Diffuse = 101,
    Reflection = 102,
    SelfIllumination = 104,
    Shadow = 105,
    Specular = 106,
    Lighting = 107,
    GI = 108,
    RawGI = 110,
    RawLighting = 111,
    RawShadow = 112,
    Velocity = 113,
    ObjectColor = 115,
    TotalLighting = 129,
    RawTotalLighting = 130,
    Normals = 131,
    Caustics = 133,
    LightSelect = 163,
};

struct RenderElement {
    RenderElementType type{};
    const char* name = "";
};

/// The elements of the current render; an interface of the core, absent when there are none.
class RenderElementList : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0x7783def9;

    InterfaceID getInterfaceID() const override { return kID; }

    virtual std::span<const RenderElement> elements() const = 0;
};

/// A node of the tree that says which light paths a light-select element shows. Level by level, a path takes the first
/// child whose mask holds all the bits of its key; the element shows the paths that end on a leaf.
struct LightPathNode {
    uint64_t mask = 0;
    const LightPathNode* children = nullptr;
    int32_t childCount = 0;
};

/// A light-select element that shows only certain light paths.
struct FilteredLightSelect {
    uint64_t lightMask = 0; ///< The light-select indices that it draws on.
    int32_t index = -1;     ///< Its own light-select index,
    int32_t channel = -1;   ///< and its place in the render-channel results.
    bool filtersByLightSet = false;
    bool filtersByEmitter = false;
    LightPathNode tree;
};

/// The light-select indices through which emitted light reaches the elements; negative where there is none.
struct EmissionRouting {
    int32_t gathered = -1; ///< For `RayFlag::Gathered` rays.
    int32_t caustics = -1;
    int32_t gi = -1;
    int32_t reflection = -1;
    int32_t lighting = -1;
    int32_t specular = -1;
    int32_t selfIllumination = -1;
    std::span<const FilteredLightSelect> filtered;
};

} // namespace KUtils
