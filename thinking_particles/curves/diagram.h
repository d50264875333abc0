#pragma once

#include "cdrutils/array.h"
#include "cdrutils/vec.h"
#include "kutils/flags.h"
#include "thinking_particles/curves/axis_view.h"
#include "thinking_particles/curves/bezier.h"
#include "thinking_particles/curves/spline.h"

#include <array>
#include <cstdint>

namespace CDRUtils {

/// The low 16 bits of a curve editor's window style, and the flags of a curve file.
enum class DiagramFlag : std::uint16_t {
    DragPastNeighbors = 0x1, ///< Spline mode: a dragged key may overtake others; the keys are sorted afterwards.
    Unordered = 0x2,         ///< No x order: a parametric spline, or a Bezier curve without constraints.
    MonotoneY = 0x4,         ///< Spline mode: y never overshoots, and stays level beyond the end keys.
    LogarithmicX = 0x8,
    LogarithmicY = 0x10,
    SaturateX = 0x20,  ///< Spline mode: x beyond the end keys maps to those keys.
    HoldYView = 0x100, ///< The y view stays inside `kHeldYRange`.
    SplineMode = 0x200 ///< Two splines over the key index, in place of the Bezier curve.
};

/// Which of a diagram's two forms is brought up to date from the other.
enum class Follow {
    CurveFollowsValues, ///< The points keep their values and move on the screen.
    ValuesFollowCurve,  ///< The points keep their place on the screen and take new values.
};

/// What a curve editor edits: the points, both as values and as a curve in view coordinates, and the view.
class Diagram {
public:
    static constexpr AxisRange kHeldYRange{-0.1f, 1.1f};

    /// In axis units: one for each Bezier point, handles included, or for each spline key.
    CdrArray<Vec2f> values;
    Bezier bezier;
    CdrSpline xSpline;
    CdrSpline ySpline;
    /// Has no meaning here, but travels with curve files.
    std::array<float, 4> reserved{1.0f, 1.0f, 0.0625f, 0.25f};

    KUtils::Flags<DiagramFlag> flags() const { return flags_; }
    void setFlags(KUtils::Flags<DiagramFlag> flags);
    bool has(DiagramFlag flag) const { return flags_.has(flag); }
    bool isSpline() const { return has(DiagramFlag::SplineMode); }

    AxisView& view(Axis axis) { return views_[int(axis)]; }
    const AxisView& view(Axis axis) const { return views_[int(axis)]; }
    Vec2f toView(Vec2f value) const { return {views_[0].toView(value.x), views_[1].toView(value.y)}; }
    Vec2f toValue(Vec2f position) const { return {views_[0].toValue(position.x), views_[1].toValue(position.y)}; }

    int count() const { return values.count(); }
    /// Where point `index` lies in view coordinates.
    Vec2f position(int index) const;
    /// Differs from `count` only until one form has followed the other.
    int curveCount() const { return isSpline() ? xSpline.count() : bezier.points.count(); }

    /// The editing operations leave both forms the same size; when memory runs out the diagram is empty.
    void setCount(int count);
    void follow(Follow direction);
    /// Replaces the points by a level line: two keys, or one knot.
    void clear();
    /// Adds a key or knot at a view position. Answers its index, or -1 when the curve takes none.
    int insert(Vec2f position, bool onCurve);
    /// Removes a key, or a knot with its handles.
    void remove(int index);

    /// Fits the view to the values. The curve has yet to follow.
    void fitView();
    /// Pushes a held y view back inside its limits; answers whether it moved. The curve has yet to follow.
    bool holdYView();

    /// Sets the splines' flags from the diagram's and computes their coefficients.
    void prepareSplines();

private:
    bool resizeCurve(int count);
    int insertKey(Vec2f position, bool onCurve);

    KUtils::Flags<DiagramFlag> flags_;
    AxisView views_[2];
};

} // namespace CDRUtils
