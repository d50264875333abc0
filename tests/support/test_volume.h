// A volume, an illuminator and a gizmo whose behaviour is given by formulas, for shading without a renderer.
#pragma once

#include "cdrutils/kd_tree.h"
#include "tests/support/triangle_tree.h"
#include "volume/illuminator.h"
#include "volume/light_cache.h"
#include "volume/ramp.h"
#include "volume/shade_atmos_ray.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace TestSupport {

using Field = std::function<float(const KUtils::Vector&)>;

inline Field constant(float value)
{
    return [value](const KUtils::Vector&) { return value; };
}

/// A dense channel that holds `field` at the whole coordinates.
template <typename T = float, typename F>
GridChannelProxy<T> makeChannel(const CDRUtils::Vec3i& size, const F& field)
{
    GridChannelProxy<T> channel;
    if (channel.allocate(size)) {
        for (int64_t cell = 0; cell < cellCount(size); ++cell)
            channel.denseValues()[cell] = field(cellAt(size, cell).toVector());
    }
    return channel;
}

/// White smoke in an atmosphere, at the world's origin with cells of unit size, and with every shortcut off: no
/// jitter, light cache, thresholds or scattering. A cell of unit smoke lets half the light through.
class TestVolume : public VolumeShader {
public:
    explicit TestVolume(const CDRUtils::Vec3i& size, const Field& smoke = {})
    {
        flags = {VolumeFlag::Diffuse, VolumeFlag::Atmospheric};
        params.sampler = Sampler::Trilinear;
        params.skiptransp = params.stoptransp = 0.0f;
        params.simpleColor = KUtils::kWhite;
        params.noscatter = Scattering::Disabled;
        setGridSize(size);
        if (smoke)
            fill(ChannelSlot::Transparency, smoke);
    }

    void fill(int slot, const Field& field) { setChannelSource(nullptr, slot, makeChannel(gridSize, field)); }

    void place(const KUtils::Transform& gridToWorld)
    {
        setTransforms(inverse(gridToWorld), inverse(gridToWorld), KUtils::Transform::identity());
    }

    /// Fire of one colour everywhere. `logTransmittance` is per cell, for fire with its own opacity.
    void ignite(const KUtils::Color& color, FireOpacityMode mode, float logTransmittance = 0.0f)
    {
        emissionTable_.assign(kRampSize, color);
        fireOpacityTable_.assign(kRampSize, logTransmittance);
        emissionRamp = emissionTable_.data();
        fireOpacityRamp = fireOpacityTable_.data();
        flags.set(VolumeFlag::Emission);
        params.fire_opacity_mode = mode;
        params.channelUseMask.set(ChannelRequest::Emission);
    }

    bool enableLightCache()
    {
        flags.set(VolumeFlag::LightCache);
        return lightCache && lightCache->allocateGridLightCache(*this, gridSize);
    }

    KUtils::AColor SampleTexture(TextureSlot slot, const KUtils::Vector& uvw,
                                 const KUtils::Vector& gridPoint) const override
    {
        return {texture ? texture(slot, uvw, gridPoint) : KUtils::kBlack, 1.0f};
    }
    bool hasTexture(TextureSlot) const override { return bool(texture); }
    KUtils::Vector getVelocity(const KUtils::Vector& p) const override
    {
        return velocity ? velocity(p) : KUtils::Vector{};
    }

    std::function<KUtils::Color(TextureSlot, const KUtils::Vector& uvw, const KUtils::Vector& gridPoint)> texture;
    std::function<KUtils::Vector(const KUtils::Vector& gridPoint)> velocity;

private:
    std::vector<KUtils::Color> emissionTable_;
    std::vector<float> fireOpacityTable_;
};

/// Lights each grid point by a formula, by default with unit white light, and casts no shadows.
class TestIlluminator : public VolumeShader::Illuminator {
public:
    KUtils::Color computeLighting(const KUtils::Vector& gridPoint, const KUtils::Color& weight, LightSampleList*,
                                  LightSelectResults*) override
    {
        ++lightingCalls;
        return light ? light(gridPoint) * weight : weight;
    }
    int getRayDepth() override { return depth; }
    void getRayDifferentials(RayDifferentials& out) override { out = differentials; }

    std::function<KUtils::Color(const KUtils::Vector&)> light;
    RayDifferentials differentials;
    int depth = 0;
    int lightingCalls = 0;
};

/// Closed boxes, each of twelve triangles that face outwards.
class BoxMesh : public TriangleTree {
public:
    explicit BoxMesh(const std::vector<KUtils::Box>& boxes)
    {
        constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const KUtils::Box& box : boxes) {
            for (const auto& [a, b, c, d] : kFaces) {
                triangles.push_back({box.corner(a), box.corner(b), box.corner(c)});
                triangles.push_back({box.corner(a), box.corner(c), box.corner(d)});
            }
        }
        buildAll();
    }

    KUtils::Vector getNormal(int item, const Ray&) const override
    {
        const auto& [a, b, c] = triangles[item];
        return normalize(cross(b - a, c - a));
    }
};

/// Matches a vector or a colour whose components all lie within `tolerance` of those of `expected`.
MATCHER_P2(IsNear, expected, tolerance, "")
{
    *result_listener << "which is " << arg[0] << ", " << arg[1] << ", " << arg[2] << " and not " << expected[0] << ", "
                     << expected[1] << ", " << expected[2];
    const auto isClose = [&](int i) { return std::abs(arg[i] - expected[i]) <= tolerance; };
    return isClose(0) && isClose(1) && isClose(2);
}

} // namespace TestSupport
