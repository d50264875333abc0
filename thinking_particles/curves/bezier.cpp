/*
 * Evaluates and edits a curve of cubic segments stored as triples of in-handle, knot and
 * out-handle. Evaluation by x first finds the segment and its parameter, then builds the point by
 * repeated interpolation; the straight ends use the same location type with special segment
 * values. Editing keeps the x order that this search depends on: moves are clamped beforehand, and
 * handles that reach too far are shortened afterwards.
 */
#include "thinking_particles/curves/bezier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace CDRUtils {
namespace {

constexpr int kBisectionSteps = 24;
constexpr float kShortestHandle = 1e-6f;

Vec2f along(Vec2f from, Vec2f to, float t)
{
    return from + (to - from) * t;
}

/// The last two points of de Casteljau's construction: the curve lies between them and runs along them.
std::pair<Vec2f, Vec2f> deCasteljau(const Bezier::Point* p, float t)
{
    const Vec2f a = along(p[0].position(), p[1].position(), t);
    const Vec2f b = along(p[1].position(), p[2].position(), t);
    const Vec2f c = along(p[2].position(), p[3].position(), t);
    return {along(a, b, t), along(b, c, t)};
}

// On the straight ends t runs outwards: 0 at the end knot, 1 at its outer handle, and on beyond
// that. An inner segment reads four points from its starting knot, so a further knot must follow.
Vec2f pointOn(const CdrArray<Bezier::Point>& points, int segment, float t)
{
    const int last = points.count() - 1;
    switch (segment) {
    case Bezier::kNoSegment:
        return {0.0f, 0.0f};
    case Bezier::kBeforeFirstKnot:
        return along(points[1].position(), points[0].position(), t);
    case Bezier::kAfterLastKnot:
        return along(points[last - 1].position(), points[last].position(), t);
    default:
        const auto [from, to] = deCasteljau(&points[segment], t);
        return along(from, to, t);
    }
}

} // namespace

Bezier::Location Bezier::findSegment(float x) const
{
    if (!isValid() || std::isnan(x))
        return {kNoSegment, 0.0f};

    int low = 1;
    int high = points.count() - 2;
    // With the knot at x = 2 and its handle at 1, x = -1 gives t = 3. The least length keeps a
    // handle right above its knot from causing a division by zero.
    if (x <= points[low].x)
        return {kBeforeFirstKnot, (points[low].x - x) / std::max(points[low].x - points[low - 1].x, kShortestHandle)};
    if (x >= points[high].x)
        return {kAfterLastKnot, (x - points[high].x) / std::max(points[high + 1].x - points[high].x, kShortestHandle)};
    if (low == high) // Only a lone knot at NaN gets here.
        return {kNoSegment, 0.0f};

    // Throughout, x lies above the knot at low and not above the one at high. An x exactly on an
    // inner knot therefore belongs to the segment that ends there, with t close to 1.
    while (high - low > kPointsPerKnot) {
        const int middle = knotOf((low + high) / 2 - 1);
        (x > points[middle].x ? low : high) = middle;
    }

    float before = 0.0f;
    float after = 1.0f;
    // Halving needs x to grow with t, which holds while both handles lie between the two knots in
    // x. After 24 steps the interval is down to the spacing of floats just below 1.
    for (int step = 0; step < kBisectionSteps; ++step) {
        const float middle = (before + after) * 0.5f;
        (x > pointOn(points, low, middle).x ? before : after) = middle;
    }
    return {low, before};
}

float Bezier::evalSegment(int segment, float t, int coordinate) const
{
    const Vec2f point = pointOn(points, segment, t);
    return coordinate == 0 ? point.x : point.y;
}

float Bezier::evaluate(float x) const
{
    const auto [segment, t] = findSegment(x);
    return evalSegment(segment, t, 1);
}

// Inside a segment this is a third of the derivative. On both straight ends it points from the
// lower point index to the higher, even before the first knot, where t runs the other way.
Vec2f Bezier::tangentAt(int segment, float t) const
{
    const int last = points.count() - 1;
    switch (segment) {
    case kNoSegment:
        return {0.0f, 0.0f};
    case kBeforeFirstKnot:
        return at(1) - at(0);
    case kAfterLastKnot:
        return at(last) - at(last - 1);
    default:
        const auto [from, to] = deCasteljau(&points[segment], t);
        return to - from;
    }
}

Vec2f Bezier::pointAtParameter(float u) const
{
    if (!isValid() || std::isnan(u))
        return {0.0f, 0.0f};
    if (u < 0.0f)
        return pointOn(points, kBeforeFirstKnot, -u);

    // Checking u against the last knot first keeps the index below within the array. For example,
    // u = 1.25 reads the segment from point 4 at t = 0.25.
    const float lastKnot = float(points.count() / kPointsPerKnot - 1);
    if (u >= lastKnot)
        return pointOn(points, kAfterLastKnot, u - lastKnot);
    return pointOn(points, int(u) * kPointsPerKnot + 1, u - std::floor(u));
}

int Bezier::insertPoint(Vec2f position, bool onCurve)
{
    if (!constrained)
        return 0;
    const auto [segment, t] = findSegment(position.x);
    if (segment == kNoSegment)
        return -1;
    if (onCurve)
        position.y = evalSegment(segment, t, 1);

    if (segment == kBeforeFirstKnot) {
        if (!insertKnot(1, position, (at(1) - position) * 0.25f))
            return -1;
        // The new triple has moved the old first in-handle to index 3, and it may now reach past
        // the new knot.
        fixHandle(3);
        return 1;
    }
    if (segment == kAfterLastKnot) {
        const int knot = points.count() + 1;
        if (!insertKnot(knot, position, (position - at(knot - kPointsPerKnot)) * 0.25f))
            return -1;
        fixHandle(knot - 2);
        return knot;
    }

    // The new triple goes between the out-handle of the starting knot and the in-handle of the
    // next, so it takes the next knot's old index. The segment is not subdivided, so the curve
    // around the new knot can change shape.
    const int knot = segment + kPointsPerKnot;
    if (!insertKnot(knot, position, tangentAt(segment, t) * 0.1f))
        return -1;
    // Besides the new handles, this covers the two old ones that now face the new knot.
    for (const int handle : {knot - 1, knot + 1, knot - 2, knot + 2})
        fixHandle(handle);
    return knot;
}

void Bezier::movePoint(int index, Vec2f position)
{
    if (!isValid() || index < 0 || index >= points.count())
        return;

    // Taken before anything is placed, since both handles must follow the knot by this same,
    // already limited, distance.
    Vec2f move = position - at(index);
    if (clampMove(index, move.x))
        position.x = points[index].x + move.x;
    place(index, position);

    const int knot = knotOf(index);
    if (index == knot) {
        place(knot - 1, at(knot - 1) + move);
        place(knot + 1, at(knot + 1) + move);
    } else if (points[knot].isSmooth()) {
        // Mirrors about the knot: with the knot at (2, 1), a handle moved to (3, 2) sends the
        // other to (1, 0). That one was not part of the clamping, so it may need shortening.
        const int opposite = 2 * knot - index;
        place(opposite, at(knot) * 2.0f - position);
        fixHandle(opposite);
    }
}

bool Bezier::clampMove(int index, float& dx) const
{
    if (!constrained || !isValid() || index < 0 || index >= points.count())
        return false;

    constexpr float kFree = std::numeric_limits<float>::infinity();
    const auto gap = [&](int from, int to) {
        if (to < 0)
            return -kFree;
        return to < points.count() ? points[to].x - points[from].x : kFree;
    };

    // A knot and the next knot's in-handle are two points apart, as are an out-handle and the next knot.
    const int knot = knotOf(index);
    // These limits keep the knot's handles from passing the neighbouring knots; a handle moved
    // alone has its own knot as the other limit.
    float least = gap(knot - 1, knot - 3);
    float most = gap(knot + 1, knot + 3);
    if (index < knot) {
        most = gap(index, knot);
    } else if (index > knot) {
        least = gap(index, knot);
    } else {
        // A knot must also not pass the facing handles of its neighbours. With the knot at 3, its
        // in-handle at 2.5, the previous knot at 0 and that knot's out-handle at 1, the limit is
        // the larger of -2.5 and -2, so it moves back by 2 at most.
        least = std::max(least, gap(knot, knot - 2));
        most = std::min(most, gap(knot, knot + 2));
    }

    // If the points are already out of order, least can exceed most; most then wins, where
    // std::clamp would be undefined.
    const float limited = std::min(std::max(dx, least), most);
    return std::exchange(dx, limited) != limited;
}

void Bezier::fixHandle(int index)
{
    if (!constrained || !isValid() || index < 0 || index >= points.count() || isKnot(index))
        return;
    const int knot = knotOf(index);
    // The knot three points away on the handle's own side. The outer handles of the end knots have
    // none and may be any length.
    const int neighbor = knot + (index - knot) * kPointsPerKnot;
    if (neighbor < 0 || neighbor >= points.count())
        return;

    const float limit = points[neighbor].x;
    const float reach = points[index].x - points[knot].x;
    const bool overshoots = index < knot ? points[index].x < limit : points[index].x > limit;
    // A handle at (4, 2) from a knot at the origin, with the next knot at x = 2, shrinks to (2,
    // 1).
    if (overshoots && reach != 0.0f)
        place(index, along(at(knot), at(index), (limit - points[knot].x) / reach));
}

void Bezier::updateSmoothFlags()
{
    constexpr float kStraightTolerance = 1e-4f; // The tangent of the bend.
    for (int knot = 1; knot + 1 < points.count(); knot += kPointsPerKnot) {
        const Vec2f in = at(knot - 1) - at(knot);
        const Vec2f out = at(knot + 1) - at(knot);
        const float dot = out.x * in.x + out.y * in.y;
        const float cross = out.x * in.y - out.y * in.x;
        // Cross over dot is the tangent of the bend. A handle of zero length gives a dot of 0, so
        // its knot is not smooth.
        points[knot].setSmooth(dot < 0.0f && std::abs(cross) < -dot * kStraightTolerance);
    }
}

void Bezier::place(int index, Vec2f position)
{
    points[index].x = position.x;
    points[index].y = position.y;
}

bool Bezier::insertKnot(int knot, Vec2f position, Vec2f handle)
{
    // All three go in at the same index, each pushing the earlier ones up, so the out-handle comes
    // first to end up last.
    for (const Vec2f point : {position + handle, position, position - handle}) {
        if (!points.insert(knot - 1, Point{point.x, point.y}))
            return false;
    }
    return true;
}

} // namespace CDRUtils
