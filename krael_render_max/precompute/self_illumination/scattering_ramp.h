#pragma once

#include "kutils/color.h"
#include "volume/fast_math.h"

#include <array>

/// How much light gets through smoke that also scatters it onwards, by the opacities summed along the way.
/// White smoke lets 1 / (1 + sum) through; the darker it is, the closer that comes to exponential decay.
class ScatteringRamp {
public:
    static constexpr int kSize = 100;

    explicit ScatteringRamp(const KUtils::Color& albedo)
    {
        rampIntercept_[0] = KUtils::kWhite;
        for (int k = 1; k < kSize; ++k) {
            rampIntercept_[k] = albedo.map([k](float channel) { return passedFraction(channel, float(k)); });
            rampSlope_[k - 1] = rampIntercept_[k] - rampIntercept_[k - 1];
        }
    }

    /// `depth` lies in [0, kSize).
    KUtils::Color operator()(float depth) const
    {
        const int k = int(depth);
        return rampIntercept_[k] + rampSlope_[k] * (depth - float(k));
    }

private:
    static float passedFraction(float albedo, float depth)
    {
        constexpr float kLosslessAlbedo = 0.99f;
        constexpr float kFullAbsorption = 12.0f;
        if (albedo > kLosslessAlbedo)
            return 1.0f / (depth + 1.0f);
        const float absorption = depth * (1.0f - albedo);
        return absorption >= kFullAbsorption ? 0.0f : (1.0f - albedo) / (expApprox(absorption) - albedo);
    }

    std::array<KUtils::Color, kSize> rampIntercept_{};
    std::array<KUtils::Color, kSize> rampSlope_{};
};
