// The inner loop of a render: stepping a segment from one visible sample to the next.

#include "volume/appearance.h"
#include "volume/fast_math.h"
#include "volume/illuminator.h"
#include "volume/march_plan.h"
#include "volume/sampling.h"
#include "volume/shade_point.h"

#include <cmath>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::Vector;
using Lookup = VolumeSegment::Lookup;

namespace {

/// The opacity of a step that is `fade` times as dense. What was fully opaque stays so.
Color faded(const Color& opacity, float fade)
{
    return fade < 1.0f ? powPerChannel(opacity.complement(), fade).complement() : opacity;
}

float inverseOrZero(float opacity)
{
    constexpr float kLeastOpacity = 1e-6f;
    return opacity > kLeastOpacity ? 1.0f / opacity : 0.0f;
}

/// Whether a march can get anywhere with steps of this length. `VolumeSegment::init` gives broken rays none.
bool isUsableStep(float length)
{
    return length > 0.0f && length < std::numeric_limits<float>::infinity();
}

/// One call of `VolumeShader::shade`: tries candidate after candidate until one can be seen. A `kPlain` step serves
/// a segment whose plan is plain, and so never asks about what such a segment cannot meet.
template <bool kPlain>
class Step {
public:
    Step(VolumeShader& volume, VolumeSegment& segment, VolumeShader::Illuminator& illuminator, float time,
         Color* albedo)
        : volume_(volume), flags_(volume.flags), params_(volume.params), segment_(segment), plan_(segment.plan),
          illuminator_(illuminator), time_(time), albedo_(albedo)
    {}

    bool take()
    {
        while (advance()) {
            const Vector point = samplePoint();
            if (isInTransparentCell(point)) {
                if (kPlain || !flags_.has(VolumeFlag::RayBending))
                    skipClearBlocks(point);
            } else if (evaluate(point)) {
                return true;
            }
            if (!kPlain && flags_.has(VolumeFlag::RayBending)) { // The ray turns at every step, visible or not.
                segment_.clearStep();
                return true;
            }
        }
        if (!flags_.has(VolumeFlag::Atmospheric)) // The atmosphere's integrators do this themselves.
            segment_.clearStep();
        return false;
    }

private:
    /// Moves on by one step. The last stops at the segment's end but counts in full; scenes are tuned to that density.
    bool advance()
    {
        GridRay& ray = segment_.ray;
        ray.t = advanceDistance(ray.t, plan_.distance);
        if (ray.t <= ray.tEnd)
            return true;
        if (segment_.isFinished())
            return false;
        ray.t = ray.tEnd;
        segment_.flags.set(SegmentFlag::Finished);
        return true;
    }

    float sampleDistance(float t) const
    {
        return flags_.has(VolumeFlag::Jitter) ? t - plan_.distance * illuminator_.jitter : t;
    }

    Vector samplePoint() const { return samplePointAt(segment_.ray.t); }

    Vector samplePointAt(float t) const { return segment_.ray.at(sampleDistance(t)); }

    bool isSplineCentered() const { return params_.sampler == Sampler::Spline; }

    /// Where the map looks for a sample point: the spline's stencil is anchored at the nearest cell, the others' at
    /// the lower one.
    Vector mapPoint(const Vector& point) const { return isSplineCentered() ? point + Vector(0.5f) : point; }

    bool isInMap(const Vector& p) const
    {
        const CDRUtils::Vec3i& n = volume_.gridSize;
        return p.x >= 0.0f && p.x < float(n.x) && p.y >= 0.0f && p.y < float(n.y) && p.z >= 0.0f && p.z < float(n.z);
    }

    bool isInTransparentCell(const Vector& point) const
    {
        if (volume_.transparentCells.empty())
            return false;
        const Vector p = mapPoint(point);
        return isInMap(p) && volume_.transparentCells.test(cellIndex(volume_.gridSize, {int(p.x), int(p.y), int(p.z)}));
    }

    /// From a candidate in a transparent cell, moves on to the last candidate whose sample still lies in a clear block,
    /// so that the next step tests the first one beyond. The candidates are those of single steps, to the bit.
    void skipClearBlocks(const Vector& point)
    {
        const TransparentBlocks& blocks = volume_.transparentBlocks;
        GridRay& ray = segment_.ray;
        // Most candidates that get here lie near visible cells, where one look at their block is enough.
        if (!blocks.describes(volume_.transparentCells) || !blocks.isClearAt(mapPoint(point)) || !isWalkPrecise(ray))
            return;
        const float from = sampleDistance(ray.t);
        const TransparentBlocks::Walk walk =
            blocks.walk(mapPoint(ray.origin), ray.direction, ray.inverseDirection, from);
        if (!walk.clear)
            return;
        const float clearTo = walk.end;

        const float shift = ray.t - from; // What the jitter takes off the distance of each candidate.
        const float last = lastDistanceUpTo(ray.t, plan_.distance, std::min(clearTo + shift, ray.tEnd));
        // Each coordinate of a rounded sample point moves monotonically with the distance, so the candidates in between
        // stay inside the map when the last one does. Within it, the blocks' margin covers the rounding.
        if (last > ray.t && isInMap(mapPoint(ray.at(sampleDistance(last)))))
            ray.t = last;
    }

    /// Whether sample points are rounded by much less than the margin of a clear block, along all of the segment.
    static bool isWalkPrecise(const GridRay& ray)
    {
        constexpr float kLargestCoordinate = 65536.0f; // Rounds by less than a hundredth of a cell.
        const auto isSmall = [](const Vector& p) {
            return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) < kLargestCoordinate;
        };
        return isSmall(ray.origin) && isSmall(ray.at(ray.tEnd));
    }

    /// What is known about one candidate.
    struct Candidate {
        const ChannelSample& sample;
        Color opacity{};
        float fade = 1.0f;
        bool fireOpacity = false; ///< The fire's own opacity has replaced the smoke's.
        bool glowOnly = false;    ///< It hides nothing, but fully visible fire may still shine from it.
    };

    /// Makes the point the segment's current step, if it can be seen.
    bool evaluate(const Vector& point)
    {
        ChannelSample sample;
        readChannels(point, sample);
        Candidate candidate{sample};
        if (!findOpacity(candidate, point))
            return false;

        VolumeSegment::March& march = segment_.march;
        if (isChosenAtRandom())
            march.inverseOpacity = inverseOrZero(candidate.opacity.r);
        if (isAllOrNothing() && !stopsRay(candidate))
            return false;
        march.point = point;
        march.stepLength = plan_.length;
        march.time = time_;
        return segment_.wantsColor() ? emitColor(candidate) : emitOpacity(candidate);
    }

    void readChannels(const Vector& point, ChannelSample& sample) const
    {
        if (plan_.lookup == Lookup::Full)
            return volume_.sampleChannels(point, sample, plan_.request, nullptr, time_, plan_.sampler);

        sample = {{}, point, {}};
        const __m128 p = InteriorBounds::toVector(point);
        if (plan_.lookup == Lookup::InlineTrilinear) [[likely]] {
            if (plan_.sharedSlotCount > 0 ? readSharedChannel(p, sample.values) : readInterior(p, sample.values))
                return;
        }
        readSlots(volume_, sample.gridPoint, plan_.request, channelSampler(plan_.sampler), sample.values);
    }

    /// False when the point is not inside the grid's interior.
    bool readInterior(__m128 p, float* values) const
    {
        if (!plan_.interior.contains(p))
            return false;
        readInteriorSlots(volume_, InteriorCube(plan_.interior, p), plan_.request, values);
        return true;
    }

    /// `readInterior` for a request of one channel, which it reads ahead for the next step.
    bool readSharedChannel(__m128 p, float* values) const
    {
        VolumeSegment::Plan::Lookahead& ahead = plan_.lookahead;
        const GridChannelStorage<float>& channel = *plan_.sharedChannel;
        float sum;
        if (isSamePoint(ahead.point, p))
            sum = ahead.sum;
        else if (plan_.interior.contains(p))
            sum = InteriorCube(plan_.interior, p).sum(channel);
        else
            return false;
        for (int i = 0; i < plan_.sharedSlotCount; ++i)
            values[plan_.sharedSlots[i]] = volume_.channelMapping[plan_.sharedSlots[i]](sum);

        // Where `take` samples next, unless the segment ends or another's first step draws a new jitter first. The
        // reader library's grids are not read ahead, as a call costs more than the wait.
        if (channel.isVDB)
            return true;
        const __m128 next = InteriorBounds::toVector(samplePointAt(advanceDistance(segment_.ray.t, plan_.distance)));
        if (plan_.interior.contains(next)) {
            ahead.point = next;
            ahead.sum = InteriorCube(plan_.interior, next).sum(channel.data.begin());
        } else {
            ahead = {};
        }
        return true;
    }

    /// Bit for bit, so that a sum read ahead is used only where it is exactly the one to read.
    static bool isSamePoint(__m128 a, __m128 b)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xFFFF;
    }

    /// Whether the step or the integrator will pick samples by their opacity instead of compositing them.
    bool isChosenAtRandom() const
    {
        return !kPlain && (plan_.allOrNothing || segment_.flags.has(SegmentFlag::Probabilistic));
    }

    bool isAllOrNothing() const { return !kPlain && plan_.allOrNothing; }

    bool isNegligible(const Color& opacity) const
    {
        return opacity.maxComponent() <= plan_.length * params_.skiptransp;
    }

    /// False when the candidate is too thin to matter.
    bool findOpacity(Candidate& candidate, const Vector& point) const
    {
        if constexpr (kPlain)
            return findPlainOpacity(candidate);

        Color& opacity = candidate.opacity;
        opacity = Appearance::smokeOpacity(volume_, candidate.sample, plan_.length);
        if (!segment_.wantsColor())
            opacity *= params_.shadowOpacityScale;

        if (segment_.wantsColor() && volume_.hasFire(FireOpacityMode::OwnOpacity)) {
            if (isChosenAtRandom()) // The choice has to know about the fire now; otherwise `emitColor` asks.
                takeFireOpacity(candidate);
        } else if (isNegligible(opacity)) {
            if (!volume_.hasFire(FireOpacityMode::FullyVisible))
                return false;
            opacity = kBlack;
            candidate.glowOnly = true;
        }

        if (params_.borderFade > 0.0f) {
            candidate.fade = volume_.getBorderFade(point, time_);
            if (!candidate.glowOnly)
                opacity = faded(opacity, candidate.fade);
        }
        opacity = opacity.map([](float channel) { return channel > 1.0f ? 1.0f : channel; });
        return true;
    }

    /// `findOpacity` for a plain segment, whose smoke is as opaque in every channel. The same steps on one channel.
    bool findPlainOpacity(Candidate& candidate) const
    {
        float opacity = Appearance::channelOpacity(volume_, candidate.sample, plan_.length);
        if (!segment_.wantsColor())
            opacity *= params_.shadowOpacityScale;
        if (opacity <= plan_.length * params_.skiptransp)
            return false;
        candidate.opacity = Color(opacity > 1.0f ? 1.0f : opacity);
        return true;
    }

    /// Puts the fire's own opacity in place of the smoke's, if there is fire.
    bool takeFireOpacity(Candidate& candidate) const
    {
        Color fire;
        if (!volume_.getFireOpacity(candidate.sample, plan_.length, fire))
            return false;
        candidate.opacity = fire;
        candidate.fireOpacity = true;
        return true;
    }

    /// The random choice of an all-or-nothing segment. The chosen candidate becomes opaque.
    bool stopsRay(Candidate& candidate)
    {
        VolumeSegment::March& march = segment_.march;
        if (volume_.hasFire(FireOpacityMode::FullyVisible)) {
            constexpr float kGlowChance = 0.001f; // Fire without smoke would never be chosen otherwise.
            candidate.opacity.r += kGlowChance;
            march.inverseOpacity = inverseOrZero(candidate.opacity.r);
        }
        march.transmittance *= transmittanceOf(candidate.opacity);
        if (march.transmittance.r > march.threshold)
            return false;
        candidate.opacity = kWhite;
        return true;
    }

    bool emitOpacity(const Candidate& candidate)
    {
        if (candidate.glowOnly)
            return false;
        segment_.opacity = candidate.opacity;
        if (albedo_)
            *albedo_ = volume_.getDiffuseColor(candidate.sample);
        return true;
    }

    bool emitColor(Candidate& candidate)
    {
        if constexpr (kPlain)
            return emitPlainColor(candidate);

        if (volume_.hasFire(FireOpacityMode::OwnOpacity) && !plan_.allOrNothing && !applyFireOpacity(candidate))
            return false;
        if (volume_.hasFire(FireOpacityMode::FullyVisible) && !applyGlow(candidate))
            return false;

        segment_.opacity = candidate.opacity;
        segment_.march.fireOpacity = candidate.fireOpacity;
        if (!segment_.flags.has(SegmentFlag::Probabilistic))
            PointShading::shadePoint(volume_, segment_, illuminator_, time_, plan_.allOrNothing, candidate.fade,
                                     candidate.sample);
        keepClearOfEnd();
        return true;
    }

    /// As geometry, the last hit must lie clearly before the surface that ends the ray.
    void keepClearOfEnd()
    {
        constexpr float kClearanceInSteps = 0.02f;
        if (segment_.isFinished() && flags_.has(VolumeFlag::Jitter) &&
            !flags_.hasAny({VolumeFlag::RayBending, VolumeFlag::Atmospheric}))
            segment_.ray.t = std::min(segment_.ray.t, segment_.ray.tEnd - kClearanceInSteps * plan_.distance);
    }

    /// `emitColor` for a plain segment: its fire is weighted by the smoke's opacity, as `shadePoint` weights it.
    bool emitPlainColor(const Candidate& candidate)
    {
        segment_.opacity = candidate.opacity;
        segment_.march.fireOpacity = false;
        segment_.color = PointShading::isEmissionReplacedByLights(volume_, illuminator_)
                             ? kBlack
                             : Appearance::untexturedEmission(volume_, candidate.sample) * segment_.opacity;
        PointShading::shadeBeyondEmission(volume_, segment_, illuminator_, time_, false, candidate.sample);
        keepClearOfEnd();
        return true;
    }

    /// False when there is neither fire nor smoke to speak of.
    bool applyFireOpacity(Candidate& candidate) const
    {
        if (!volume_.hasFireOpacitySource())
            return true;
        if (!takeFireOpacity(candidate))
            return !isNegligible(candidate.opacity);
        candidate.opacity = faded(candidate.opacity, candidate.fade);
        return true;
    }

    /// Fully visible fire shines in proportion to the step's length. False when nothing is left to see.
    bool applyGlow(const Candidate& candidate)
    {
        Color glow = kBlack;
        if (!volume_.isEmissionReplacedByLights(illuminator_)) {
            glow = Appearance::emission(volume_, candidate.sample, plan_.length);
            if (plan_.allOrNothing)
                glow *= segment_.march.inverseOpacity;
            glow *= candidate.fade;
        }
        if (candidate.glowOnly && !(glow.sum() > params_.skiptransp))
            return false;
        segment_.color = glow * plan_.length;
        return true;
    }

    VolumeShader& volume_;
    const VolumeFlags flags_;
    const VolumeShaderParams& params_;
    VolumeSegment& segment_;
    const VolumeSegment::Plan& plan_;
    VolumeShader::Illuminator& illuminator_;
    const float time_;
    Color* const albedo_;
};

/// `VolumeShader::shade` for the first step of a segment, and for every step of one that is not plain.
[[gnu::noinline, gnu::flatten]] bool shadeInGeneral(VolumeShader& volume, VolumeSegment& segment,
                                                    VolumeShader::Illuminator& illuminator, float time, bool firstStep,
                                                    Color* albedo)
{
    if (firstStep || !segment.plan.made)
        segment.plan = planMarch(volume, segment, illuminator.flags, albedo != nullptr);
    if (!isUsableStep(segment.plan.length)) {
        segment.flags.set(SegmentFlag::Finished);
        segment.clearStep();
        return false;
    }

    if (firstStep) {
        if (volume.flags.has(VolumeFlag::Jitter))
            illuminator.jitter = illuminator.nextRandom();
        if (segment.plan.allOrNothing) {
            segment.march.threshold = illuminator.nextRandom();
            segment.march.transmittance = kWhite;
        }
    }
    if (segment.plan.plain)
        return Step<true>(volume, segment, illuminator, time, albedo).take();
    return Step<false>(volume, segment, illuminator, time, albedo).take();
}

} // namespace

/// Nearly every step of a render is a plain segment's after its first. They are taken here, and the rest apart, so
/// that they have few registers to save and restore.
[[gnu::flatten]] bool VolumeShader::shade(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
                                          Color* albedo)
{
    if (!flags.has(VolumeFlag::Diffuse))
        albedo = nullptr;
    // `VolumeSegment::init` leaves the last plan in place, marked as not made. A plain plan's steps are usable.
    const VolumeSegment::Plan& plan = segment.plan;
    if (firstStep || !(plan.made && plan.plain)) [[unlikely]]
        return shadeInGeneral(*this, segment, illuminator, time, firstStep, albedo);
    return Step<true>(*this, segment, illuminator, time, albedo).take();
}

bool VolumeShader::shadeIsosurface(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep)
{
    segment.clearStep();
    const float fullStep = segment.wantsColor() ? params.rendstep : params.rendshadstep;
    if (!isUsableStep(fullStep * segment.lengthScale))
        return false;

    GridRay& ray = segment.ray;
    float& lastTransparent = segment.march.lastTransparent;
    float step = firstStep && flags.has(VolumeFlag::Jitter) ? fullStep * illuminator.jitter : fullStep;
    if (firstStep)
        lastTransparent = 0.0f;
    ray.t = advanceDistance(ray.t, step * segment.inverseDirectionLength);
    if (!(ray.t <= ray.tEnd))
        return false;
    if (!firstStep)
        ray.t = std::max(ray.t, lastTransparent);

    ChannelRequests request = textureCoordsRequest();
    request.set(params.channelUseMask, segment.wantsColor());
    if (!flags.has(VolumeFlag::TransparencyFromTexture))
        request.set(ChannelRequest::Transparency);
    const float lengthScale = segment.lengthScale * (segment.wantsColor() ? 1.0f : params.shadowOpacityScale);

    Color transmittance = kWhite;
    do {
        const Vector point = ray.at(ray.t);
        const float length = step * lengthScale;
        ChannelSample sample;
        sampleChannels(point, sample, request, nullptr, time);
        Color opacity = getSmokeOpacity(sample, length);
        if (opacity.maxComponent() > params.skiptransp * length)
            opacity = faded(opacity, getBorderFade(point, time));

        transmittance *= transmittanceOf(opacity);
        if (transmittance.minComponent() >= 1.0f - params.skiptransp)
            lastTransparent = std::max(lastTransparent, ray.t);
        if (transmittance.minComponent() <= illuminator.jitter) {
            segment.opacity = kWhite;
            if (segment.wantsColor())
                segment.color = shadeOpaquePoint(point, sample, length, illuminator);
            return true;
        }
        step = fullStep;
        ray.t = advanceDistance(ray.t, step * segment.inverseDirectionLength);
    } while (ray.t < ray.tEnd);
    return false;
}
