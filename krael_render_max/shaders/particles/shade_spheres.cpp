// One step of a ray through spheres: the next surface, what it reflects and what it lets through.

#include "shaders/particles/particle_shader_krael.h"
#include "shaders/particles/sphere_optics.h"
#include "volume/scoped_restore.h"

#include <optional>

using CDRUtils::CdrKDTree;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::Vector;

namespace {

constexpr int kAir = CdrKDTree::kNoItem;

/// Whether the liquid's cutter leaves a point of it standing.
bool survivesCutter(const VolumeShader& liquid, const Vector& point, float time)
{
    return !liquid.gizmoTree || liquid.gizmoTree->isPointInside(liquid.getGizmoInverse(time) * point, time) !=
                                    liquid.flags.has(VolumeFlag::InvertGizmo);
}

} // namespace

class ParticleShaderKrael::SphereStep {
public:
    SphereStep(ParticleShaderKrael& shader, VolumeSegment& segment, Illuminator& illuminator, float time)
        : shader_(shader), settings_(shader.settings), segment_(segment), illuminator_(illuminator), time_(time),
          index_(settings_.ri)
    {}

    /// Moves the segment on to the next surface. False, with the segment finished, when there is none.
    bool nextSphereHit(bool firstStep)
    {
        VolumeSegment::Particles& state = segment_.particles;
        GridRay& ray = segment_.ray;
        if (firstStep && !segment_.flags.has(SegmentFlag::Reshading))
            state.random = illuminator_.nextRandom();
        if (settings_.flags.has(ParticleFlag::RandomTime))
            time_ = state.random;
        if (firstStep) {
            const bool needsCell = settings_.mode == ParticleMode::Cells || settings_.mode == ParticleMode::Drops;
            state.weight = 1.0f;
            state.currentSphere = needsCell ? shader_.sphereTree.findContainingSphere(ray.at(ray.t), time_) : kAir;
            state.previousSphere = kAir;
        }

        segment_.clearStep();
        if (!shader_.sphereTree.traceSphereTree({ray.origin, ray.direction, ray.t, ray.tEnd}, time_,
                                                state.currentSphere, state.previousSphere, hit_)) {
            ray.t = ray.tEnd;
            segment_.flags.set(SegmentFlag::Finished);
            return false;
        }
        // Leaving a sphere puts the ray back into what surrounds it, from which the next sphere is entered.
        if (hit_.next == hit_.cur)
            hit_.next = kAir;
        ray.t = hit_.distance;
        state.previousSphere = std::exchange(state.currentSphere, hit_.next);
        return true;
    }

    Color color() const { return shader_.colorAt(hit_.point); }

    /// Gives the step its opacity and, if it is wanted now, its colour.
    void shade()
    {
        // Light gets through such drops as photons.
        if (settings_.mode == ParticleMode::Drops && makesCaustics() && !segment_.wantsColor()) {
            segment_.opacity = kWhite;
            return;
        }
        if (handleHit())
            return;
        if (isStrayPhoton())
            refracts_ = false;
        setVelocity();

        cosine_ = dot(hit_.normal, segment_.ray.direction);
        fresnel_ = computeFresnel(cosine_ * segment_.inverseDirectionLength, index_);
        segment_.opacity = Color(fresnel_.reflectance);
        if (fresnel_.isTotalReflection())
            segment_.flags.set(SegmentFlag::Finished);

        if (isColorPostponed(segment_)) {
            if (willTraceRefraction())
                segment_.opacity = kWhite;
        } else if (shader_.stopsAtRandom(segment_, illuminator_)) {
            stopOrPass();
        } else if (segment_.wantsColor()) {
            shadeSurface(fresnel_.reflectance);
        }
    }

private:
    bool makesCaustics() const { return shader_.renderFlags.has(RenderFlag::GeneratesCaustics); }
    bool isStrayPhoton() const { return rayInfo_.causticsRay && !makesCaustics(); }
    bool isTransmitted() const { return refracts_ && !fresnel_.isTotalReflection(); }

    /// Calls `visit(sphere, weight)` for the one or two spheres at the hit. At a wall the smaller one weighs more.
    template <typename Visit>
    void forEachSphere(Visit visit) const
    {
        if (hit_.cur == kAir || hit_.next == kAir)
            return visit(std::max(hit_.cur, hit_.next), 1.0f);
        const float curArea = shader_.particles.spheres[hit_.cur].radius2;
        const float nextArea = shader_.particles.spheres[hit_.next].radius2;
        visit(hit_.cur, nextArea / (curArea + nextArea));
        visit(hit_.next, curArea / (curArea + nextArea));
    }

    /// True when the glass or the liquid has settled the step.
    bool handleHit()
    {
        Vector toLiquid{};
        if (const auto& offsets = shader_.particles.negativeDisplacements; !offsets.empty())
            forEachSphere([&](int sphere, float weight) { toLiquid += offsets[sphere] * weight; });

        if (segment_.wantsColor()) {
            const GlassQuery query{.volume = &shader_,
                                   .time = time_,
                                   .useGlass = shader_.glassTree != nullptr,
                                   .glassTree = shader_.glassTree,
                                   .glassTransforms = {shader_.glassTransforms[0], shader_.glassTransforms[1]},
                                   .liquid = shader_.liquid,
                                   .sceneOffset = toLiquid};
            if (!illuminator_.traceGlass(query, segment_, rayInfo_))
                return true;
        }
        return testLiquid(hit_.point + toLiquid);
    }

    /// Decides whether the surface bends rays, and which way. A bubble in the air is a thin film and does not; a drop
    /// does, and so does a bubble under the liquid. True when the surface lies on the side that is to be left out.
    bool testLiquid(const Vector& point)
    {
        using enum ParticleFlag;
        const bool seen = segment_.wantsColor();
        refracts_ = settings_.mode == ParticleMode::Drops;
        if (refracts_ && seen && hit_.next == kAir)
            index_ = 1.0f / index_;

        const auto& [liquid, frame] = shader_.liquid;
        if (!liquid || (!seen && !settings_.flags.hasAny({DropInsideLiquid, DropOutsideLiquid})))
            return false;
        if (!liquid->isPointInside(frame, point, time_) || !survivesCutter(*liquid, point, time_))
            return settings_.flags.has(DropOutsideLiquid);
        if (settings_.flags.has(DropInsideLiquid))
            return true;

        const bool comesFromLiquid = segment_.particles.previousSphere == kAir;
        if (seen && comesFromLiquid)
            index_ = 1.0f / index_;
        refracts_ |= seen && (comesFromLiquid || hit_.next == kAir);
        return false;
    }

    void setVelocity()
    {
        if (!illuminator_.wants(RenderElement::Velocity) || shader_.particles.velocities.empty())
            return;
        segment_.velocity = shader_.particles.velocities[hit_.next != kAir ? hit_.next : hit_.cur];
        segment_.flags.set(SegmentFlag::HasVelocity);
    }

    /// A traced refraction takes the place of everything behind the surface.
    bool willTraceRefraction() const
    {
        const float transmitted = (1.0f - fresnel_.reflectance) * segment_.particles.weight;
        return isTransmitted() && rayInfo_.particleDepth - 1 < settings_.bounces && transmitted > 0.0f &&
               transmitted * rayInfo_.weight > settings_.minw;
    }

    /// The ray ends on the surface at which its transmittance falls below its random number.
    void stopOrPass()
    {
        const float transmitted = (1.0f - fresnel_.reflectance) * segment_.particles.weight;
        if (transmitted > segment_.particles.random) {
            segment_.particles.weight = transmitted;
            return segment_.clearStep();
        }

        segment_.flags.set(SegmentFlag::Finished);
        if (illuminator_.flags.has(ShadingFlag::SecondaryRay)) {
            illuminator_.setVolume(&shader_);
            segment_.color = illuminator_.computeLighting(hit_.point, color());
        } else {
            shadeSurface(1.0f);
            segment_.color = boundedQuotient(segment_.color, segment_.opacity);
            for (const RenderElement element :
                 {RenderElement::RawDirectLight, RenderElement::DirectLight, RenderElement::Velocity})
                illuminator_.renderChannels[element] =
                    boundedQuotient(illuminator_.renderChannels[element], segment_.opacity);
        }
        segment_.opacity = kWhite;
    }

    void shadeSurface(float elementWeight)
    {
        constexpr float kNarrowestHighlight = 1e-4f;
        constexpr float kFaintestHighlight = 1e-6f;

        illuminator_.setVolume(&shader_);
        reflected_ = normalize(segment_.ray.direction - hit_.normal * (2.0f * cosine_));
        Highlight highlight(reflected_, settings_.hlwidth);
        const bool hasHighlight = rayInfo_.particleDepth == 0 && settings_.hlwidth > kNarrowestHighlight &&
                                  settings_.hlmult > kFaintestHighlight;

        const Color albedo = color();
        const Color diffuse =
            rayInfo_.causticsRay ? depositPhoton() : diffuseLight(albedo, hasHighlight ? &highlight : nullptr);
        shader_.writeShadeResult(segment_, illuminator_, albedo * (shader_.diffuseGain() * elementWeight),
                                 diffuse * elementWeight, elementWeight);
        scatterLight(diffuse, highlight.color() * settings_.hlmult);
    }

    Color depositPhoton() const
    {
        const bool receives = shader_.renderFlags.has(RenderFlag::ReceivesCaustics);
        return receives ? illuminator_.computeLighting(hit_.point, kWhite) : kBlack;
    }

    /// A sphere is lit once, at its centre.
    Color diffuseLight(const Color& albedo, Highlight* highlight) const
    {
        const ShadingFlags rayFlags = illuminator_.flags;
        const bool useCache = rayFlags.has(ShadingFlag::PrepassRay) || (shader_.flags.has(VolumeFlag::LightCache) &&
                                                                        !rayFlags.has(ShadingFlag::BypassLightCache));
        // Light that serves this ray alone deserves no more effort than the surface reflects.
        const float importance = useCache ? 1.0f : fresnel_.reflectance;
        const Color diffuse = useCache ? albedo : albedo * importance * shader_.diffuseGain();

        const ScopedRestore bypass(illuminator_.flags, rayFlags | ShadingFlag::BypassLightCache);
        Color light = kBlack;
        forEachSphere([&](int sphere, float weight) {
            const Vector& center = shader_.particles.spheres[sphere].center;
            light += shader_.sphereLights.shadeSphereLightCache({sphere, center, diffuse, weight, useCache, highlight},
                                                                illuminator_, shader_.params);
        });
        return boundedQuotient(light, Color(importance));
    }

    /// The deeper a surface lies in foam, the more of its mirror image gives way to diffuse light.
    void scatterLight(const Color& diffuse, const Color& highlight)
    {
        constexpr float kWhole = 0.9999f;
        float& weight = segment_.particles.weight;
        const float reflectance = fresnel_.reflectance;
        const float mirrorShare =
            weight >= kWhole ? 1.0f : KUtils::clampSafe(weight / (1.0f - (1.0f - weight) * reflectance), 0.0f, 1.0f);
        const float mirrorWeight = mirrorShare * reflectance * weight;

        ParticleSurfaceRays rays;
        const bool traced = illuminator_.traceReflectRefract(describeSurface(mirrorWeight), segment_, rays);
        if (!traced && rayInfo_.particleDepth < settings_.bounces && mirrorWeight > settings_.minw)
            rays.noReflection = false;

        Color sum = rays.reflection + highlight * mirrorWeight;
        if (rays.noReflection && mirrorWeight > 0.0f && !rayInfo_.causticsRay)
            sum += environment().value_or(diffuse) * mirrorWeight;
        if (rays.refracted)
            sum += rays.refraction;

        segment_.color = boundedQuotient(sum, Color(weight));
        if (mirrorShare < kWhole)
            segment_.color += diffuse * ((1.0f - mirrorShare) * reflectance);
        weight *= 1.0f - segment_.opacity.g;
    }

    /// What the environment map shows in place of a reflection that is not traced.
    std::optional<Color> environment() const
    {
        if (!settings_.flags.has(ParticleFlag::EnvironmentMap) || (refracts_ && rayInfo_.particleDepth > 0))
            return std::nullopt;
        return shader_.SampleTexture(ParticleMap::kEnvironment, reflected_, shader_.toMapSpace(hit_.point)).color;
    }

    ParticleSurfaceHit describeSurface(float reflectionWeight) const
    {
        return {.skip = isStrayPhoton(),
                .refracts = isTransmitted(),
                .reflectionWeight = reflectionWeight,
                .cosine = cosine_,
                .point = hit_.point,
                .normal = hit_.normal,
                .direction = segment_.ray.direction,
                .reflected = reflected_,
                .depth = rayInfo_.particleDepth,
                .maxDepth = settings_.bounces,
                .minWeight = settings_.minw,
                .useReflectionMap = settings_.flags.has(ParticleFlag::ReflectionMap),
                .reflectionMap = ParticleMap::kReflection,
                .liquid = shader_.liquid,
                .reflectance = fresnel_.reflectance,
                .transmittedCosine = fresnel_.transmittedCosine,
                .transmittedSineSqr = fresnel_.transmittedSineSqr,
                .transmissionWeight = segment_.particles.weight};
    }

    ParticleShaderKrael& shader_;
    const ParticleSettings& settings_;
    VolumeSegment& segment_;
    Illuminator& illuminator_;
    float time_;

    SphereTree::Hit hit_;
    ParticleRayInfo rayInfo_;
    float index_;           ///< Of refraction: the far side's over the near side's.
    bool refracts_ = false; ///< Otherwise what gets through goes straight on.
    float cosine_ = 0.0f;   ///< Times the length of the ray's direction.
    Fresnel fresnel_{};
    Vector reflected_{};
};

bool ParticleShaderKrael::shadeSpheres(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
                                       Color* albedo)
{
    SphereStep step(*this, segment, illuminator, time);
    if (!step.nextSphereHit(firstStep))
        return false;
    if (albedo)
        *albedo = step.color();
    step.shade();
    return true;
}
