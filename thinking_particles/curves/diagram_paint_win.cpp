// How the curve editor looks.
#include "kutils/numeric.h"
#include "thinking_particles/curves/axis_ticks.h"
#include "thinking_particles/curves/diagram_control.h"

#include <algorithm>

namespace CDRUtils {
namespace {

constexpr CanvasColor kBackground = 0xFFFFFF;
constexpr CanvasColor kDisabledBackground = 0x505050;
constexpr CanvasColor kHighlight = 0xFFFF00;
constexpr CanvasColor kLabel = 0xB4B4B4;
constexpr CanvasColor kZeroLine = 0x000000;
constexpr CanvasColor kCurve = 0xFF0000;
constexpr CanvasColor kKnot = 0x0000FF;
constexpr CanvasColor kChosenMark = 0xFF00FF;
constexpr CanvasColor kHandleLine = 0x808080;
constexpr CanvasColor kHandle = 0x008000;
constexpr CanvasColor kHotHandle = 0xFF8000;

// Segments drawn between neighbouring Bezier knots; three knots give 100 of them.
constexpr int kLinesPerKnot = 50;
constexpr int kLinesPerKey = 10;

/// In handle lengths: far enough for the curve's straight ends to leave the view.
constexpr float kEndExtension = 1000.0f;

// Takes `amount` off each 8-bit channel separately and stops at 0, so that no channel borrows from
// its neighbour: 0xFFFF00 darkened by 0x20 becomes 0xDFDF00.
CanvasColor darkened(CanvasColor color, int amount)
{
    const auto channel = [&](int shift) {
        return CanvasColor(std::max(int(color >> shift & 0xff) - amount, 0)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

} // namespace

void CDiagramControl::onPaint(const PAINTSTRUCT&)
{
    // Must come before any drawing, because the grid, the labels and the zero lines below all read
    // the view that this may change.
    if (diagram_.holdYView()) {
        notifyView(ViewChange::Y);
        refresh(Follow::CurveFollowsValues);
    }

    const bool enabled = IsWindowEnabled(handle());
    // Every pixel is overwritten first. The grid darkens whatever colour it finds, so the
    // background and the highlight have to be in place before it.
    std::ranges::fill(pixels(), enabled ? kBackground : kDisabledBackground);
    if (enabled) {
        const AxisView& x = diagram_.view(Axis::X);
        // Turns an x value into a fraction of the view's width. With origin 2 and span 4, 3
        // becomes 0.25 and 9 is held at 1, so a band that lies wholly outside the view gets width
        // 0.
        const auto inView = [&](float position) {
            return KUtils::clampSafe((position - x.origin) / x.span, 0.0f, 1.0f);
        };
        fillRect(inView(highlight_.low), 0.0f, inView(highlight_.high) - inView(highlight_.low), 1.0f, kHighlight);
    }

    // Both grids are finished before the first label, or the second axis's lines would darken the
    // text of the first.
    for (const Axis axis : kAxes)
        paintGridLines(axis);
    setFont(HFONT(GetStockObject(DEFAULT_GUI_FONT)));
    for (const Axis axis : kAxes)
        paintLabels(axis);

    // A logarithmic axis has no place for zero, so its line is left out. The thickness, 1 / width
    // or 1 / height, is one pixel in view fractions.
    const Vec2f zero = diagram_.toView({0.0f, 0.0f});
    if (!diagram_.has(DiagramFlag::LogarithmicX))
        fillRect(zero.x, 0.0f, 1.0f / float(width()), 1.0f, kZeroLine);
    if (!diagram_.has(DiagramFlag::LogarithmicY))
        fillRect(0.0f, zero.y, 1.0f, 1.0f / float(height()), kZeroLine);

    drawRubberBand();
    if (diagram_.isSpline())
        paintSpline();
    else if (diagram_.bezier.isValid())
        paintBezier();
}

// Asks for a tick at each pixel along the axis and darkens that column or row. Since colours are
// reduced and not replaced, the highlight stays visible under the grid and a crossing of two lines
// is darker than either.
void CDiagramControl::paintGridLines(Axis axis)
{
    const bool vertical = axis == Axis::X;
    const int length = vertical ? width() : height();
    for (int pixel = 0; pixel < length; ++pixel) {
        const std::optional<AxisTick> tick = tickAt(diagram_.view(axis), pixel, length);
        const int darkness = tick ? tick->darkness() : 0;
        for (int across = 0; darkness > 0 && across < (vertical ? height() : width()); ++across) {
            // The buffer is stored row by row. For the y axis `pixel` counts in the axis's
            // direction, so it goes through flipY() to find its row.
            CanvasColor& color = pixels()[vertical ? across * width() + pixel : flipY(pixel) * width() + across];
            color = darkened(color, darkness);
        }
    }
}

/// Along the lower and the left edge, wherever lines of a kind are far enough apart.
void CDiagramControl::paintLabels(Axis axis)
{
    const int length = axis == Axis::X ? width() : height();
    for (int pixel = 0; pixel < length; ++pixel) {
        const std::optional<AxisTick> tick = tickAt(diagram_.view(axis), pixel, length);
        if (!tick)
            continue;
        const auto label = tick->label();
        std::array<WCHAR, label.size()> text;
        std::ranges::copy(label, text.begin());

        const SIZE size = measureText(L"%ls", text.data());
        // A label needs room along its own axis: its width on x, one and a half text heights on y.
        // Text 16 pixels high is thus drawn only where ticks of its kind are more than 24 pixels
        // apart.
        if (tick->spacing <= (axis == Axis::X ? float(size.cx) : 1.5f * float(size.cy)))
            continue;
        const Vec2f corner = toView(axis == Axis::X ? POINT{pixel + 2, size.cy} : POINT{2, pixel + size.cy});
        drawText(corner.x, corner.y, text.data(), kLabel);
    }
}

// With Unordered, both splines are evaluated at the same parameter, so the curve may turn back in
// x; four keys give 30 lines. Otherwise each pixel column is converted to a parameter by the
// inverse of `x`, and `y` is evaluated there, which gives one height per column. The splines'
// values are used directly as view fractions.
void CDiagramControl::paintSpline()
{
    const CdrSpline& x = diagram_.xSpline;
    const CdrSpline& y = diagram_.ySpline;
    const bool parametric = diagram_.has(DiagramFlag::Unordered);
    const int lines = parametric ? (x.count() - 1) * kLinesPerKey : width() - 1;
    const auto corner = [&](int index) -> Vec2f {
        if (parametric)
            return {x.evaluate(float(index) / kLinesPerKey), y.evaluate(float(index) / kLinesPerKey)};
        const float column = float(index) / float(lines);
        return {column, y.evaluate(x.inverse(column))};
    };

    moveTo(corner(0));
    for (int index = 1; index <= lines; ++index)
        lineTo(corner(index), kCurve);
    for (int index = 0; index < getPointCount(); ++index)
        paintMark(index, isSelected(index) || index == hotPoint() ? kChosenMark : GetSysColor(COLOR_BTNSHADOW));
}

void CDiagramControl::paintBezier()
{
    const Bezier& bezier = diagram_.bezier;
    const int knots = bezier.points.count() / Bezier::kPointsPerKnot;
    moveTo(bezier.pointAtParameter(-kEndExtension));
    for (int index = 0; index <= (knots - 1) * kLinesPerKnot; ++index)
        lineTo(bezier.pointAtParameter(float(index) / kLinesPerKnot), kCurve);
    lineTo(bezier.pointAtParameter(float(knots) + kEndExtension), kCurve);

    // A knot's two handles are stored directly before and after it, so a hot knot at index 4
    // yields 3 and 5. Without a hot point the loop does not run, and no handles are painted.
    const int hotKnot = Bezier::knotOf(hotPoint());
    const auto forEachHotHandle = [&](auto paint) {
        for (int handle = hotKnot - 1; hotPoint() != kNoPoint && handle <= hotKnot + 1; handle += 2)
            paint(handle);
    };
    // Handle lines come first, then knots, then handles, so that the marks cover the ends of the
    // lines.
    forEachHotHandle([&](int handle) { drawLine(diagram_.position(hotKnot), diagram_.position(handle), kHandleLine); });
    for (int knot = 1; knot < getPointCount(); knot += Bezier::kPointsPerKnot)
        paintMark(knot, isSelected(knot) || knot == hotPoint() ? kChosenMark : kKnot);
    forEachHotHandle([&](int handle) { paintMark(handle, handle == hotPoint() ? kHotHandle : kHandle); });
}

void CDiagramControl::paintMark(int index, CanvasColor color)
{
    // Integer division: a mark size of 9 gives a radius of 4 pixels. toView() converts it for each
    // axis, because the same number of pixels is a different fraction of the width than of the
    // height.
    const int radius = markSize() / 2;
    drawDisc(diagram_.position(index), toView({radius, radius}), color, true);
}

} // namespace CDRUtils
