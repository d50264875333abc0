#pragma once

#include "kutils/color.h"
#include "thinking_particles/curves/multi_point.h"
#include "thinking_particles/curves/spline.h"

namespace CDRUtils {

/// The keys of a colour gradient as a point-set control, which a `DGManager` can bind to parameters. Drawing them and
/// editing them with the mouse is left to a derived class; no rollout of this library shows a gradient.
class GradientControl : public MultiPoint {
public:
    struct Key {
        float position = 0.0f;
        KUtils::Color color{0.0f, 0.0f, 0.0f};
    };

    float displayGamma = 1.0f;

    int getPointCount() const override { return positions_.count(); }

    /// Outside the keys, the first answers a default key and the second does nothing.
    Key getKey(int index) const;
    void setKey(int index, const Key& key);

    /// Discards the keys' values.
    void setKeyCount(int count);
    /// Brings the gradient up to date with its keys, and shows it.
    void rebuild();

private:
    std::array<CdrSpline*, 4> splines() { return {&positions_, &red_, &green_, &blue_}; }

    CdrSpline positions_;
    CdrSpline red_;
    CdrSpline green_;
    CdrSpline blue_;
};

} // namespace CDRUtils
