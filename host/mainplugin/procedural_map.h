#pragma once

#include "maxsdk/material.h"

namespace MainPlugin {

/// A solid texture that blends two colours. Make it with `new`; the parameter that it is given to owns it.
class ProceduralMap final : public Texmap {
public:
    enum class Pattern {
        Noise,    ///< Fractal value noise.
        Checker,  ///< Cubes.
        Gradient, ///< Along z, from 0 to `size`.
    };

    enum class Space {
        Texture, ///< The cache's texture coordinates, or else 0 to 1 across the grid.
        Object,
        World,
    };

    struct Settings {
        Pattern pattern = Pattern::Noise;
        Space space = Space::Object;
        float size = 10.0f; ///< Of the largest features; above 0.
        int octaves = 3;
        Color low{0.0f, 0.0f, 0.0f};
        Color high{1.0f, 1.0f, 1.0f};
    };

    explicit ProceduralMap(const Settings& settings) : settings_(settings) {}

    AColor EvalColor(ShadeContext& context) override;

private:
    float weightAt(const Point3& p) const;

    Settings settings_;
};

} // namespace MainPlugin
