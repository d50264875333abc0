#pragma once

#include "tests/support/test_volume.h"

using namespace TestSupport;
using CDRUtils::Vec3i;
using KUtils::Box;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::Transform;
using KUtils::Vector;

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The usual grid, and a ray along its length that takes 42 samples of 0.8 cells, or 17 shadow samples of 2.
inline constexpr Vec3i kBar{33, 4, 4};
inline constexpr float kColorLength = 42 * 0.8f;
inline constexpr float kShadowLength = 17 * 2.0f;

struct Shaded {
    Color color{};
    Color alpha{};
    int segments = 0;
};

struct TestRay {
    Vector start{-10.0f, 1.3f, 1.6f};
    Vector end{200.0f, 1.3f, 1.6f};
    Color background{};
    float time = 0.0f;
    float exponent = 1.0f;
    int samples = 0;
    bool ownShadow = false;
    VolumeShaderBoxTree* tree = nullptr;
    TestIlluminator illuminator{};

    Shaded shade(const std::vector<VolumeShader*>& volumes)
    {
        Shaded result{background};
        result.segments = shadeAtmosRay(tree, start, end, &result.color, result.alpha, illuminator, time,
                                        volumes.data(), int(volumes.size()), ownShadow, exponent, samples);
        return result;
    }

    /// The transmittance.
    Color shadow(const std::vector<VolumeShader*>& volumes)
    {
        Color alpha;
        shadeAtmosRay(tree, start, end, nullptr, alpha, illuminator, time, volumes.data(), int(volumes.size()),
                      ownShadow);
        return alpha.complement();
    }
};

/// Beer and Lambert's law for the test volume's extinction.
inline Color alphaOf(float smokeTimesLength)
{
    return Color(1.0f - std::pow(0.5f, smokeTimesLength));
}

/// The approximate exponential is off by up to 1e-4 at each of a ray's samples.
inline constexpr float kMarchTolerance = 1.5e-3f;
