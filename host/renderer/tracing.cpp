// Following one ray through meshes, plug-in primitives and atmospheric effects.

#include "host/renderer/ray_context.h"
#include "host/renderer/surface_material.h"
#include "krael/render_object.h"
#include "max/conversions.h"

#include <algorithm>

namespace Krender {

using KUtils::Color;
using KUtils::HitKind;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::RayFlag;

namespace {

/// A ray ends when no more than this gets through, and is not traced when no more than this would be seen of it.
constexpr float kNegligible = 1e-3f;

/// Heat haze spawns one ray for each step. The render threads' stacks are sized for this many.
constexpr int kMaxRayLevel = 10000;

/// Where to look for the next surface, so as not to find the same one again.
float justBeyond(float distance)
{
    return distance * 1.00001f + 1e-6f;
}

} // namespace

/// Lays what a ray meets over each other, from front to back.
class RayContext::Compositor {
public:
    explicit Compositor(RayContext& context) : context_(context), atmosphereFrom_(context.ray.start) {}

    bool isOpaque() const { return transparency_ == kBlack; }

    /// Shades the context's hit, behind whatever atmosphere comes first.
    void addHit()
    {
        if (isAtmosphereDue())
            addAtmosphere(context_.hit.distance);
        if (isOpaque())
            return;

        beginLayer();
        context_.result = {};
        context_.hit.shadeable->shadeHit(context_);
        if (context_.channels)
            context_.writeSurfaceElements();

        const KUtils::ShadeResult layer = context_.result;
        if (context_.media.count > 0)
            absorbUpToHit();
        endLayer(layer.color, layer.transparency);
    }

    void addAtmosphere(float to)
    {
        for (Atmospheric* effect : context_.scene_.atmospherics) {
            if (isOpaque() || !(to > atmosphereFrom_))
                break;
            const KUtils::SurfaceInfo hit = context_.hit; // The effect may trace from points of its own.
            ::Color color;
            ::Color transparency = toMaxColor(kWhite);
            HitShadeContext shadeContext(context_);
            beginLayer();
            effect->Shade(shadeContext, toPoint3(context_.ray.at(atmosphereFrom_)), toPoint3(context_.ray.at(to)),
                          color, transparency);
            endLayer(toKraelColor(color), toKraelColor(transparency));
            context_.hit = hit;
        }
        atmosphereFrom_ = to;
        samplesSinceAtmosphere_ = 0;
    }

    void filter(const Color& transparency)
    {
        transparency_ *= transparency;
        if (!(transparency_.maxComponent() > kNegligible))
            transparency_ = kBlack;
    }

    /// Dims everything from here on by the medium between the ray's origin and the context's hit.
    void absorbUpToHit()
    {
        const Color before = std::exchange(context_.mediumTransmittance, kWhite);
        if (!leftMedium_) {
            context_.media.innermost()->attenuate(context_);
            transparency_ *= divOrZero(context_.mediumTransmittance, before);
        }
        leftMedium_ = leftMedium_ || context_.hitKind == HitKind::Surface;
    }

    KUtils::ShadeResult finish(const Color& background) const
    {
        return {color_ + background * transparency_, transparency_, transparency_.complement(), transparency_};
    }

private:
    /// An effect takes at least one whole step each time it is asked, so it is not asked between all the close
    /// samples of a volume: only now and then, and where there is a gap.
    bool isAtmosphereDue()
    {
        constexpr int kSamplesPerSlice = 32;
        const float distance = context_.hit.distance;
        const float gap = distance - std::exchange(lastHit_, distance);
        const bool afterGap = gap > 4.0f * std::exchange(lastGap_, gap);
        return context_.hitKind == HitKind::Surface || afterGap || ++samplesSinceAtmosphere_ == kSamplesPerSlice;
    }

    void beginLayer()
    {
        if (context_.channels) {
            context_.channels->reset(KUtils::AccumulationMode::Sum);
            context_.lightSelect.clear();
        }
    }

    void endLayer(const Color& color, const Color& transparency)
    {
        if (context_.channels)
            context_.scene_.elements.collect(context_, transparency_, context_.elementSums);
        color_ += color * transparency_;
        filter(transparency);
    }

    RayContext& context_;
    Color color_ = kBlack;
    Color transparency_ = kWhite;
    bool leftMedium_ = false;

    float atmosphereFrom_;
    float lastHit_ = atmosphereFrom_;
    float lastGap_ = 0.0f;
    int samplesSinceAtmosphere_ = 0;
};

Color RayContext::trace()
{
    const bool shadow = ray.flags.has(RayFlag::Shadow);
    if (ray.level > kMaxRayLevel || !(shadow || ray.weight.maxComponent() > kNegligible)) {
        result = {};
        return kBlack;
    }

    rayId = thread_.newRayId();
    mediumTransmittance = kWhite;
    Compositor layers(*this);

    // A shadow does not depend on the order of its layers, so the cheap and usually opaque ones come first.
    MeshHit surface;
    if (shadow)
        compositeMeshShadows(layers);
    else
        surface = findMesh(ray);

    const float end = surface.mesh ? surface.distance : ray.end;
    if (!layers.isOpaque())
        compositePrimitives(layers, end);
    if (surface.mesh && !layers.isOpaque()) {
        setHit(surface.mesh->describe(ray, surface), HitKind::Surface);
        clearance = surface.mesh->clearance();
        layers.addHit();
    }
    layers.addAtmosphere(end);

    result = layers.finish(shadow ? kBlack : job().background);
    return result.color;
}

void RayContext::compositeMeshShadows(Compositor& layers)
{
    KUtils::RaySpan rest = ray;
    for (MeshHit next = findMesh(rest); next.mesh; next = findMesh(rest)) {
        layers.filter(next.mesh->material().shadowTransparency());
        if (layers.isOpaque())
            return;
        if (media.count > 0) {
            setHit(next.mesh->describe(ray, next), HitKind::Surface);
            layers.absorbUpToHit();
        }
        rest.start = justBeyond(next.distance);
    }
}

RayContext::MeshHit RayContext::findMesh(KUtils::RaySpan span) const
{
    MeshHit nearest;
    if (scene_.meshes.empty())
        return nearest;

    const BoxTest test(span);
    for (const SceneMesh& mesh : scene_.meshes) {
        if (test.meets(mesh.bounds(), span.end) && mesh.isVisibleTo(ray) && mesh.intersect(span, ray.time, nearest)) {
            nearest.mesh = &mesh;
            span.end = nearest.distance;
        }
    }
    return nearest;
}

void RayContext::findCandidates(float end)
{
    candidates_.clear();
    if (scene_.primitives.empty())
        return;

    const BoxTest test(ray);
    for (const auto& [primitive, bounds] : scene_.primitives) {
        if (!test.meets(bounds, end))
            continue;
        Candidate candidate{primitive, {ray}, KUtils::kNoHit};
        candidate.query.context = this;
        if (advance(candidate, ray.start, end))
            candidates_.push_back(candidate);
    }
}

bool RayContext::advance(Candidate& candidate, float start, float end)
{
    candidate.query.start = start;
    candidate.query.closest = end;
    candidate.kind = candidate.primitive->intersect(candidate.query);
    return candidate.kind != KUtils::kNoHit;
}

/// Each primitive is asked again only when its own hit has been shaded, so overlapping volumes lose no sample.
void RayContext::compositePrimitives(Compositor& layers, float end)
{
    findCandidates(end);
    for (int hits = 0; !candidates_.empty() && hits < job().maxTransparencyLevels; ++hits) {
        const auto nearest = std::ranges::min_element(candidates_, {}, [](const auto& c) { return c.query.closest; });
        const bool isSurface = nearest->kind == KUtils::kSurfaceHit;
        nearest->primitive->getSurfaceInfo(nearest->query, hit);
        hit.backFace = isSurface && dot(hit.geometricNormal, ray.direction) > 0.0f;
        hitKind = isSurface ? HitKind::Surface : HitKind::Volume;
        clearance = 0.0f;

        layers.addHit();
        if (layers.isOpaque())
            return;
        const float distance = nearest->query.closest;
        if (!advance(*nearest, isSurface ? justBeyond(distance) : distance, end))
            candidates_.erase(nearest);
    }
}

bool RayContext::findHit(KUtils::SurfaceInfo& surface)
{
    rayId = thread_.newRayId();
    const float start = std::exchange(ray.start, ray.startObject ? justBeyond(ray.start) : ray.start);
    const MeshHit mesh = findMesh(ray);
    findCandidates(mesh.mesh ? mesh.distance : ray.end);
    ray.start = start;

    if (!candidates_.empty()) {
        const Candidate& nearest = *std::ranges::min_element(candidates_, {}, [](auto& c) { return c.query.closest; });
        nearest.primitive->getSurfaceInfo(nearest.query, surface);
        surface.backFace = dot(surface.geometricNormal, ray.direction) > 0.0f;
        return true;
    }
    if (mesh.mesh)
        surface = mesh.mesh->describe(ray, mesh);
    return mesh.mesh != nullptr;
}

void RayContext::shadeWithMaterial(KUtils::KRenderInstance& instance)
{
    SurfaceMaterial::of(instance.node).shadeHit(*this);
}

} // namespace Krender
