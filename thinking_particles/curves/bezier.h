#pragma once

#include "cdrutils/array.h"
#include "cdrutils/vec.h"

#include <cstdint>

namespace CDRUtils {

/// A piecewise cubic curve in the plane whose x grows from knot to knot, so that it reads as a function y(x).
///
/// Each knot takes three points: in-handle, knot, out-handle. Beyond its end knots the curve runs straight on
/// through their outer handles. A curve without points, or with a broken triple, is invalid and 0 everywhere.
class Bezier {
public:
    /// Also the point record of curve files.
    struct Point {
        static constexpr std::uint32_t kSmooth = 1;

        float x = 0.0f;
        float y = 0.0f;
        std::uint32_t flags = kSmooth;

        Vec2f position() const { return {x, y}; }
        /// The handles of a smooth knot mirror each other when one of them is moved.
        bool isSmooth() const { return (flags & kSmooth) != 0; }
        void setSmooth(bool smooth) { flags = smooth ? flags | kSmooth : flags & ~kSmooth; }
    };

    /// A place on the curve. `segment` is the index of the knot that starts it, or one of the three values below.
    struct Location {
        int segment;
        float t;
    };
    static constexpr int kBeforeFirstKnot = -1;
    static constexpr int kAfterLastKnot = -2;
    static constexpr int kNoSegment = -3;

    static constexpr int kPointsPerKnot = 3;
    static constexpr bool isKnot(int index) { return index % kPointsPerKnot == 1; }
    /// The knot that point `index` is, or is a handle of.
    static constexpr int knotOf(int index) { return index - index % kPointsPerKnot + 1; }

    CdrArray<Point> points;
    /// Keeps knots and handles in x order while editing. Without it moves are free and insertion is refused.
    bool constrained = false;

    bool isValid() const { return points.count() > 0 && points.count() % kPointsPerKnot == 0; }

    /// Where the curve passes `x`; `kNoSegment` for an invalid curve or a NaN.
    Location findSegment(float x) const;
    /// Coordinate 0 (x) or 1 (y) of the curve at a location.
    float evalSegment(int segment, float t, int coordinate) const;
    float evaluate(float x) const;
    /// The direction of the curve at a location; not normalised.
    Vec2f tangentAt(int segment, float t) const;
    /// The point at `u`, which counts knots: 0 at the first, 1 at the second.
    Vec2f pointAtParameter(float u) const;

    /// Adds a smooth knot at `position`, or on the curve at that x. Answers the knot's index; 0 without
    /// constraints; -1 for an invalid curve or when memory runs out.
    int insertPoint(Vec2f position, bool onCurve);
    /// Moves a handle, or a knot with its handles, as near to `position` as the x order allows.
    void movePoint(int index, Vec2f position);
    /// Limits a move of point `index` along x as `movePoint` would. Answers whether `dx` changed.
    bool clampMove(int index, float& dx) const;
    /// Shortens a handle that reaches past the neighbouring knot, keeping its direction.
    void fixHandle(int index);
    /// Marks exactly those knots as smooth whose handles point in opposite directions.
    void updateSmoothFlags();

private:
    Vec2f at(int index) const { return points[index].position(); }
    void place(int index, Vec2f position);
    bool insertKnot(int knot, Vec2f position, Vec2f handle);
};

} // namespace CDRUtils
