#pragma once

#include "cdrutils/array.h"
#include "kutils/box.h"
#include "precompute/fire_light_props.h"

/// Lights that lie close together, so that a shading point can reject them all at once.
struct FireLightPack {
    static constexpr int kMaxLights = 101;

    KUtils::Box bounds;  ///< Of the lights' centres.
    float maxBrightness; ///< The largest mean of a colour.
    float maxSize;
    int first; ///< The pack is a run of the light array.
    int count;
};

/// Reorders `lights` by halving them along x, y and z in turn. False, with `packs` empty, when memory runs out.
[[nodiscard]] bool buildLightPacks(CDRUtils::CdrArray<FireLightProps>& lights,
                                   CDRUtils::CdrArray<FireLightPack>& packs);
