#pragma once

#include "krael/context.h"
#include "maxsdk/shade_context.h"

namespace KUtils {

/// The context that the renderer hands to atmospheric effects, lights and texture maps. Internal space is world space.
class KraelShadeContext : public ShadeContext {
public:
    static constexpr Class_ID kClassId{0x777f469e, 0x4b0675f2};

    /// Null when `context` is another renderer's.
    static KraelShadeContext* from(ShadeContext& context)
    {
        return context.ClassID() == kClassId ? static_cast<KraelShadeContext*>(&context) : nullptr;
    }

    explicit KraelShadeContext(KraelContext& context) : context_(context) {}

    Class_ID ClassID() override { return kClassId; }

    KraelContext& getKraelContext() const { return context_; }

    /// Within the shutter interval, from 0 to 1.
    double getMotionBlurTime() const { return context_.ray.time; }

private:
    KraelContext& context_;
};

} // namespace KUtils
