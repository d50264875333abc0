// Integrating colour along a ray whose segments may overlap.

#include "cdrutils/log.h"
#include "volume/atmos_ray.h"
#include "volume/color_lanes.h"
#include "volume/fast_math.h"

#include <algorithm>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using Illuminator = VolumeShader::Illuminator;

namespace {

/// Between one segment's start and the next. A volume that needs more is not making progress.
constexpr int kMaxSteps = 1000000;

/// Sums the render elements of a ray's steps.
class ElementSums {
public:
    explicit ElementSums(Illuminator& illuminator) : illuminator_(illuminator), wanted_(illuminator.renderElementMask)
    {
        if (wanted_.has(RenderElement::NormalizedDepth))
            wanted_.set(RenderElement::Depth);
    }

    /// Adds the segment's current step.
    void add(const VolumeSegment& segment, const Color& weight)
    {
        if (wanted_.isEmpty())
            return;
        if (wanted_.has(RenderElement::Depth)) {
            const float depth = segment.volume->params.volzdepth ? segment.opacity.g * segment.ray.t : 0.0f;
            illuminator_.renderChannels[RenderElement::Depth].r = depth;
        }
        sums_.accumulate(illuminator_.renderChannels, wanted_, weight);
    }

    /// Leaves the sums in the illuminator.
    void finish(const Color& alpha, float scale)
    {
        if (wanted_.isEmpty())
            return;
        // Only green, on purpose: the depth in red stays weighted by alpha, like every other element.
        if (wanted_.has(RenderElement::NormalizedDepth) && alpha.g != 0.0f)
            sums_[RenderElement::Depth].g /= alpha.g;
        illuminator_.renderChannels.clear();
        illuminator_.renderChannels.accumulate(sums_, wanted_, Color(scale));
    }

private:
    Illuminator& illuminator_;
    RenderElements wanted_;
    RenderChannels sums_;
};

float giFactor(const VolumeSegment& segment, const Illuminator& illuminator)
{
    return illuminator.flags.has(ShadingFlag::SecondaryRay) ? segment.volume->params.giMultiplier : 1.0f;
}

void attenuateByMedium(VolumeSegment& segment, Illuminator& illuminator)
{
    if (segment.volume->flags.has(VolumeFlag::MediumAttenuation))
        illuminator.applyMediumAttenuation(segment.color, segment);
}

bool hasPositiveChannel(const Color& color)
{
    return color.r > 0.0f || color.g > 0.0f || color.b > 0.0f;
}

} // namespace

inline void AtmosRay::takeStep(VolumeSegment& segment, bool firstStep)
{
    illuminator_.setVolume(segment.volume);
    if (!segment.volume->shade(segment, illuminator_, time_, firstStep))
        segment.clearStep();
}

/// Calls `visit(segment)` for every step of every segment, nearest first, for as long as it returns true.
///
/// This is a merge: each active segment holds one step, and the nearest is visited and replaced by its successor.
/// A segment becomes active only when the march reaches it, so what lies behind opaque smoke is never sampled.
template <typename Visit>
void AtmosRay::marchInOrder(Visit&& visit)
{
    SegmentPtrPool pool;
    VolumeSegment** const active = pool.alloc(segmentCount_);
    if (!active)
        return;
    VolumeSegment** activeEnd = active;
    const auto isNearer = [](const VolumeSegment* a, const VolumeSegment* b) { return a->ray.t < b->ray.t; };

    for (VolumeSegment* reached = segments_; reached; reached = reached->next) {
        *activeEnd++ = reached;
        takeStep(*reached, true);

        const float nextStart = reached->next ? reached->next->ray.t : std::numeric_limits<float>::infinity();
        for (int steps = 0; activeEnd != active; ++steps) {
            if (steps == kMaxSteps) {
                if (kind_ == Kind::Color)
                    CDRUtils::logMessage("#::Shade - color cycle! pt:%f %f \n", illuminator_.imageX,
                                         illuminator_.imageY);
                break;
            }
            if (kind_ == Kind::Color) // Also before another segment's first step, which needs an index of its own.
                ++illuminator_.stepCount;
            VolumeSegment** const nearest = std::min_element(active, activeEnd, isNearer);
            VolumeSegment& segment = **nearest;
            if (nextStart < segment.ray.t)
                break;
            if (!visit(segment))
                return;
            if (segment.isFinished())
                *nearest = *--activeEnd;
            else
                takeStep(segment, false);
        }
    }
}

AtmosRay::Radiance AtmosRay::Shade()
{
    ElementSums elements(illuminator_);
    illuminator_.transmittance = kWhite;
    // In vector lanes, as every step of every segment updates them.
    __m128 color = _mm_setzero_ps();
    __m128 transmittance = _mm_set1_ps(1.0f);

    marchInOrder([&](VolumeSegment& segment) {
        if (!hasPositiveChannel(segment.opacity) && !hasPositiveChannel(segment.color))
            return true;

        attenuateByMedium(segment, illuminator_);
        const __m128 weight = _mm_mul_ps(transmittance, _mm_set1_ps(giFactor(segment, illuminator_)));
        color = _mm_add_ps(color, _mm_mul_ps(ColorLanes::load(segment.color), weight));
        illuminator_.addLightSelect(ColorLanes::toColor(weight));
        elements.add(segment, ColorLanes::toColor(transmittance));

        transmittance = _mm_mul_ps(transmittance, ColorLanes::transmittanceOf(ColorLanes::load(segment.opacity)));
        ColorLanes::store(illuminator_.transmittance, transmittance);
        if (!(ColorLanes::maxComponent(transmittance) < segment.volume->params.stoptransp))
            return true;
        transmittance = _mm_setzero_ps();
        return false;
    });

    const Color alpha = transmittanceOf(ColorLanes::toColor(transmittance));
    elements.finish(alpha, 1.0f);
    return {ColorLanes::toColor(color), alpha};
}

AtmosRay::Radiance AtmosRay::ShadeProbabilistic(int sampleCount)
{
    ElementSums elements(illuminator_);
    Color color = kBlack;
    Color transmittance = illuminator_.transmittance = kWhite;

    // One sample for each 1 / N of transmittance lost, at the same random place in each such stratum.
    const float firstStratum = illuminator_.nextRandom() + float(sampleCount - 1);
    int taken = 0;
    const auto isSampleDue = [&] {
        const float threshold = (firstStratum - float(taken)) / float(sampleCount);
        return taken < sampleCount && transmittance.maxComponent() <= threshold;
    };

    marchInOrder([&](VolumeSegment& segment) {
        if (!hasPositiveChannel(segment.opacity))
            return true;
        illuminator_.transmittance = transmittance *= transmittanceOf(segment.opacity);

        if (isSampleDue()) {
            ++illuminator_.stepCount;
            segment.opacity = kWhite;
            segment.volume->shadeStoredPoint(segment, illuminator_, time_, true);
            segment.color *= giFactor(segment, illuminator_);
            attenuateByMedium(segment, illuminator_);
        }
        for (; isSampleDue(); ++taken) {
            color += segment.color;
            illuminator_.addLightSelect(kWhite);
            elements.add(segment, kWhite);
        }

        if (transmittance.maxComponent() < segment.volume->params.stoptransp)
            taken = sampleCount;
        return taken < sampleCount;
    });
    if (taken == 0)
        return {};

    const float share = 1.0f / float(sampleCount);
    const Color alpha(float(taken) / float(sampleCount));
    illuminator_.scaleResults(share);
    elements.finish(alpha, share);
    return {color * share, alpha};
}
