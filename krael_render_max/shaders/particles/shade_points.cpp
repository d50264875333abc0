// One step of a ray through points.

#include "shaders/particles/particle_shader_krael.h"
#include "shaders/particles/point_gather.h"

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::Vector;

namespace {

/// A ray that is seen has the cone of its pixel. Any other has a cylinder as wide as a pixel is at its origin.
Footprint getPointSizeAndShadow(const ParticleSettings& settings, const VolumeSegment& segment,
                                const VolumeShader::Illuminator& illuminator)
{
    constexpr float kShadowFootprint = 0.4f;
    const CameraParams& camera = illuminator.camera;
    const Vector& view = camera.transform.m[2];
    const Vector fromCamera = segment.ray.origin - camera.transform.offset;

    const float depth = settings.depthAlongView ? dot(fromCamera, view) : fromCamera.length();
    const float atOrigin = depth * camera.pixelAngle + camera.pixelSize;
    const bool indirect = illuminator.flags.hasAny({ShadingFlag::SecondaryRay, ShadingFlag::IndirectRay}) &&
                          !illuminator.flags.has(ShadingFlag::PrepassRay);
    if (!segment.wantsColor() || indirect)
        return {settings.ptShadStren * kShadowFootprint * std::abs(atOrigin), 0.0f};

    const float depthRate = settings.depthAlongView ? dot(segment.ray.direction, view) : segment.directionLength;
    return {atOrigin, settings.ptSize * camera.pixelAngle * depthRate};
}

} // namespace

/// Colours the points that one step has gathered.
class ParticleShaderKrael::PointStep {
public:
    PointStep(ParticleShaderKrael& shader, VolumeSegment& segment, Illuminator& illuminator,
              const PointTC::Gathered& points)
        : shader_(shader), segment_(segment), illuminator_(illuminator), points_(points),
          point_(segment.ray.at(points.middle()))
    {}

    static bool isLit(const ParticleShaderKrael& shader, const VolumeSegment& segment, const Illuminator& illuminator)
    {
        return segment.wantsColor() && !isColorPostponed(segment) &&
               (!illuminator.flags.has(ShadingFlag::CausticsRay) ||
                shader.renderFlags.has(RenderFlag::ReceivesCaustics));
    }

    Color color() const { return shader_.colorAt(point_); }

    /// Light found with the albedo as its weight has the albedo in it already. The elements still get the albedo, and
    /// the light without it, as they do from the cache and from a volume: with a white diffuse element the raw light
    /// would carry the colour, while the raw GI that is taken from it does not.
    void shadeComposited(bool useCache)
    {
        const float opacity = segment_.opacity.g;
        const Color albedo = color() * (opacity * shader_.diffuseGain());
        if (illuminator_.flags.has(ShadingFlag::CausticsRay))
            segment_.color = illuminator_.computeLighting(point_, kWhite) * albedo;
        else if (useCache)
            segment_.color = cachedLight() * albedo;
        else
            lightOrDefer(points_.meanUnlitPosition(), albedo);
        shader_.writeShadeResult(segment_, illuminator_, albedo, segment_.color, opacity);
    }

    /// For a step that stands for the whole ray.
    void shadeOpaque()
    {
        const bool secondary = illuminator_.flags.has(ShadingFlag::SecondaryRay);
        const Color albedo = color() * (secondary ? 1.0f : shader_.diffuseGain());
        lightOrDefer(point_, albedo);
        shader_.writeShadeResult(segment_, illuminator_, albedo, segment_.color, 1.0f);
    }

private:
    /// One lit point serves all that are gathered with it.
    Color cachedLight() const
    {
        if (points_.litCount > 0)
            return points_.lightSum / float(points_.litCount);
        return shader_.pointLights.fillPointLightCache(points_.nearestUnlit, points_.meanUnlitPosition(), illuminator_,
                                                       shader_.params.subred);
    }

    /// Geometry that is seen directly gets its light when the renderer shades the hit, which it may never do.
    void lightOrDefer(const Vector& position, const Color& albedo)
    {
        if (shader_.flags.hasAny({VolumeFlag::LightCache, VolumeFlag::Atmospheric}) ||
            illuminator_.flags.hasAny({ShadingFlag::SecondaryRay, ShadingFlag::IndirectRay}))
            segment_.color = illuminator_.computeLighting(position, albedo);
        else
            segment_.march.point = point_;
    }

    ParticleShaderKrael& shader_;
    VolumeSegment& segment_;
    Illuminator& illuminator_;
    const PointTC::Gathered& points_;
    const Vector point_; ///< On the ray.
};

bool ParticleShaderKrael::shadePoints(VolumeSegment& segment, Illuminator& illuminator, Color* albedo)
{
    const bool lit = PointStep::isLit(*this, segment, illuminator);
    const bool useCache =
        lit && flags.has(VolumeFlag::LightCache) && !illuminator.flags.has(ShadingFlag::BypassLightCache);
    const bool wantsVelocity = illuminator.wants(RenderElement::Velocity) && !particles.velocities.empty();

    PointTC control(particles, settings, segment, getPointSizeAndShadow(settings, segment, illuminator),
                    useCache ? &pointLights : nullptr, wantsVelocity);
    const PointTC::Gathered& points = control.gather(pointTree);
    if (points.count == 0) {
        segment.flags.set(SegmentFlag::Finished);
        return false;
    }
    statistics.add(ParticleStatistics::kPoints, segment.wantsColor(), illuminator.threadIndex, points.count);

    segment.ray.t = points.farthest;
    segment.color = kBlack;
    segment.opacity = Color(std::max(1.0f - points.transparency, 0.0f));
    if (wantsVelocity && points.opacitySum > 0.0f) {
        segment.velocity = points.velocitySum / points.opacitySum;
        segment.flags.set(SegmentFlag::HasVelocity);
    }

    PointStep step(*this, segment, illuminator, points);
    if (albedo)
        *albedo = step.color();

    if (!stopsAtRandom(segment, illuminator)) {
        if (lit)
            step.shadeComposited(useCache);
    } else if (illuminator.nextRandom() < segment.opacity.g) {
        segment.opacity = kWhite;
        segment.flags.set(SegmentFlag::Finished);
        if (lit)
            step.shadeOpaque();
    } else {
        segment.clearStep();
    }
    return true;
}
