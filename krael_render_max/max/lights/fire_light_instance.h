#pragma once

#include "krael/render_object.h"

#include <memory>

/// A render instance without geometry. An atmospheric volume has no instance of its own, so it names this one to the
/// renderer, which then knows what lights its node receives.
class LightKraelInstanceMax final : public KUtils::KRenderInstance {
public:
    Interval meshValidity() const override { return kForever; }
};

/// Null unless `enabled`, the node is rendered and Krael is the renderer at work; also when memory runs out.
/// The instance is good for the current render only.
std::unique_ptr<LightKraelInstanceMax> createFireLightInstance(INode* node, bool enabled);
