#pragma once

#include "kutils/color.h"
#include "kutils/vector.h"

/// One of the point lights that stand in for a fire.
struct FireLightProps {
    KUtils::Color color;
    KUtils::Vector position; ///< In world space, like the next.
    float size;              ///< The radius, within which the light does not decay.
};
