// Finding where a ray crosses the level set of the surface slot.

#include "cache/frame_data.h"
#include "volume/volume_shader.h"

#include <cmath>
#include <optional>

using KUtils::Vector;

namespace {

constexpr int kNoWall = -1;

/// More than the finest step takes through the largest grid, so that only a broken ray gets longer steps.
constexpr float kMaxSteps = 1e6f;

/// The axes of the grid's walls through which a ray enters and leaves, if it does.
struct Walls {
    int entry = kNoWall;
    int exit = kNoWall;
};

std::optional<Walls> clipToGrid(GridRay& ray, const KUtils::Box& box)
{
    Walls walls;
    for (int axis = 0; axis < 3; ++axis) {
        const GridRay::Slab slab = ray.slab(box, axis);
        if (slab.entry > ray.t) {
            ray.t = slab.entry;
            walls.entry = axis;
        }
        if (slab.exit < ray.tEnd) {
            ray.tEnd = slab.exit;
            walls.exit = axis;
        }
        if (!(ray.t < ray.tEnd))
            return std::nullopt;
    }
    return walls;
}

/// The normal of a wall, on the side towards which the ray runs.
Vector wallNormal(const GridRay& ray, int axis)
{
    Vector normal{};
    normal[axis] = ray.direction[axis] > 0.0f ? 1.0f : -1.0f;
    return normal;
}

/// The next distance beyond `t` at which a coordinate of the ray is whole.
float nextCellBorder(const GridRay& ray, float t)
{
    const Vector point = ray.at(t);
    float nearest = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const bool up = ray.direction[axis] > 0.0f;
        const float border = up ? std::ceil(point[axis]) : std::floor(point[axis]);
        for (float plane : {border, border + (up ? 1.0f : -1.0f)}) { // The ray may be standing on the first.
            const float distance = (plane - ray.origin[axis]) * ray.inverseDirection[axis];
            if (ray.direction[axis] != 0.0f && distance > t)
                nearest = std::min(nearest, distance);
        }
    }
    return nearest;
}

bool includes(Crossing wanted, Crossing kind)
{
    return (uint32_t(wanted) & uint32_t(kind)) != 0;
}

/// A gradient can disagree with the crossing that was found; mirrors the normal to the side that the crossing implies.
void orientNormal(Vector& normal, const Vector& direction, Crossing wanted)
{
    const float along = dot(normal, direction);
    if ((wanted == Crossing::Leaving && along < 0.0f) || (wanted == Crossing::Entering && along > 0.0f))
        normal -= direction * (2.0f * along / direction.lengthSqr());
}

/// The secant method, which falls back on bisection after each guess that shows the field to be curved.
template <typename ValueAt>
float findRoot(GridRay& ray, float startValue, float endValue, float level, ValueAt&& valueAt)
{
    constexpr float kRelativeTolerance = 1e-6f;
    constexpr int kMaxIterations = 20;
    constexpr float kAllowedBend = 0.3f; // Of the distance from a guess to the nearer end.
    const float tolerance = std::abs(endValue - startValue) * kRelativeTolerance;
    const bool rising = startValue < endValue;

    float root = ray.t;
    bool nearlyLinear = true;
    for (int i = 0; i < kMaxIterations && startValue != endValue; ++i) {
        const float span = endValue - startValue;
        const float fraction = nearlyLinear ? KUtils::clampSafe((level - startValue) / span, 0.0f, 1.0f) : 0.5f;
        root = ray.t + (ray.tEnd - ray.t) * fraction;
        const float value = valueAt(root);
        const float bend = std::abs((value - startValue) / span - fraction);
        nearlyLinear = bend < std::min(fraction, 1.0f - fraction) * kAllowedBend;

        const bool beforeRoot = rising != (value > level);
        (beforeRoot ? ray.t : ray.tEnd) = root;
        (beforeRoot ? startValue : endValue) = value;
        if (std::abs(value - level) < tolerance)
            break;
    }
    return root;
}

} // namespace

bool VolumeShader::intersectIsosurface(GridRay& ray, Vector* normal, Crossing wanted, float step, Sampler sampler,
                                       bool stopAtCellBorders, float time, bool* startsInside) const
{
    const std::optional<Walls> walls = step > 0.0f && ray.isFinite() ? clipToGrid(ray, gridBox) : std::nullopt;
    if (!walls)
        return false;

    float t = ray.t;
    float value = sampleSlot(ray.at(t), ChannelSlot::Surface, time);
    bool inside = value > params.surflevel;
    if (startsInside)
        *startsInside = inside;
    if (inside && walls->entry != kNoWall && includes(wanted, Crossing::Entering)) {
        if (normal)
            *normal = -wallNormal(ray, walls->entry);
        ray.tEnd = t;
        return true;
    }

    step = std::max(step, (ray.tEnd - t) / kMaxSteps);
    float nextRegular = advanceDistance(t, step);
    for (bool first = true; t < ray.tEnd; first = false) {
        const float planned = stopAtCellBorders ? std::min(nextRegular, nextCellBorder(ray, t)) : nextRegular;
        const float nextT = std::min(planned, ray.tEnd);
        const float nextValue = sampleSlot(ray.at(nextT), ChannelSlot::Surface, time, sampler);
        if ((nextValue > params.surflevel) != inside) {
            inside = !inside;
            if (includes(wanted, inside ? Crossing::Entering : Crossing::Leaving)) {
                ray.t = t;
                ray.tEnd = nextT;
                findIsosurfaceCrossing(ray, value, nextValue, normal, sampler, time);
                if (normal)
                    orientNormal(*normal, ray.direction, wanted);
                return true;
            }
            // A ray that starts on the surface can begin a hair on the wrong side of it.
            if (first && startsInside && planned <= ray.tEnd)
                *startsInside = inside;
        }
        t = nextT;
        value = nextValue;
        if (planned == nextRegular)
            nextRegular = advanceDistance(nextRegular, step);
    }

    if (!inside || walls->exit == kNoWall || !includes(wanted, Crossing::Leaving))
        return false;
    if (normal)
        *normal = wallNormal(ray, walls->exit);
    return true;
}

float VolumeShader::findIsosurfaceCrossing(GridRay& ray, float startValue, float endValue, Vector* normal,
                                           Sampler sampler, float time) const
{
    const float level = params.surflevel;
    float crossing;
    if ((startValue < level) == (endValue > level)) {
        const auto valueAt = [&](float t) { return sampleSlot(ray.at(t), ChannelSlot::Surface, time, sampler); };
        crossing = findRoot(ray, startValue, endValue, level, valueAt);
    } else {
        crossing = std::abs(level - startValue) >= std::abs(level - endValue) ? ray.tEnd : ray.t;
    }

    if (normal) {
        *normal = -normalize(getDensityGradient(ray.at(crossing), nullptr, ChannelSlot::Surface, time));
        if (!normal->isFinite() || *normal == Vector{})
            *normal = normalizeOrZero(startValue < endValue ? ray.direction : -ray.direction);
    }
    return ray.tEnd = crossing;
}

bool VolumeShader::isPointInside(CindraFrameData* frame, const Vector& worldPoint, float time) const
{
    // Whatever the surface level: the particle shaders ask whether a particle is submerged.
    constexpr float kFullCell = 0.99f;

    const Vector point = getWorldToGridTransform(time) * worldPoint;
    float liquid = 0.0f;
    if (frame)
        frame->sampleChannels(point, GridChannels::ChT, 1, &liquid); // Liquids are cached in this channel.
    else
        liquid = sampleSlot(point, ChannelSlot::Surface, time);
    return liquid > kFullCell;
}
