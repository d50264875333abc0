#pragma once

#include "krael/context.h"

/// What marks the ray with which `enterEnclosingVolumes` looks around.
inline constexpr KUtils::Vector kProbeMarker(-1.0f, -2.0f, -4.0f);

/// Whether the context is that ray or descends from it. Smoke encloses nothing and must let it pass.
inline bool isEnclosureProbe(const KUtils::KraelContext& context)
{
    if (!context.ray.flags.has(KUtils::RayFlag::Probe)) // Inherited, so no other ray needs to walk its parents.
        return false;
    for (const KUtils::KraelContext* link = &context; link; link = link->parent) {
        if (link->ray.marker == kProbeMarker)
            return true;
    }
    return false;
}

/// Replaces the media of `context` with those around `point`, which it finds by counting the surfaces that a ray from
/// there crosses. For points that no ray has been traced to. Spoils the context's hit.
void enterEnclosingVolumes(KUtils::KraelContext& context, const KUtils::Vector& point);
