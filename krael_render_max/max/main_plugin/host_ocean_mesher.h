#pragma once

#include "maxsdk/matrix3.h"

/// The main plug-in's ocean mesher, as far as its camera needs to know it.
struct HostOceanMesher {
    Matrix3 meshTransform;     ///< World space to mesh space.
    int verticalAxis = 2;      ///< The mesh-space axis that points up.
    float screenMargin = 0.0f; ///< How far the mesher looks past the borders, as a fraction of the image size.
};
