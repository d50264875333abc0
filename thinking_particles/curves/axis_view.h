#pragma once

namespace CDRUtils {

enum class Axis { X, Y };

inline constexpr Axis kAxes[] = {Axis::X, Axis::Y};

struct AxisRange {
    float low;
    float high;
};

/// What one axis of a graph shows: [origin, origin + span], in decades when the axis is logarithmic.
/// View coordinates run from 0 to 1 across it.
struct AxisView {
    float origin = 0.0f;
    float span = 1.0f;
    bool logarithmic = false;

    float toView(float value) const;
    float toValue(float coordinate) const;

    /// The visible values, lowest first.
    AxisRange range() const;
    /// A range that cannot be shown (empty, not finite) gives origin 0 and span 1.
    void setRange(AxisRange range);
    /// Shows `range`, widened when it is too narrow to make a graph.
    void fit(AxisRange range);
    /// Scales the span; the value at view coordinate `pivot` stays there. Refuses to collapse or overflow the view.
    void zoom(float factor, float pivot);

    bool isUsable() const;
    bool operator==(const AxisView&) const = default;
};

} // namespace CDRUtils
