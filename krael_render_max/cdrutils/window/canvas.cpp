#include "cdrutils/window/canvas.h"

#include "kutils/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace CDRUtils {

namespace {

using KUtils::clampSafe;
using KUtils::sqr;

constexpr CanvasColor kColorMask = 0xFFFFFF;
constexpr int kWeightSteps = 2048;
constexpr int kDashLength = 4;

/// The pixels [first, end) of one axis.
struct PixelRange {
    int first, end;
};

/// The pixels from `low` up to, but without, `high`.
PixelRange clipRange(double low, double high, int size)
{
    return {int(clampSafe(low, 0.0, double(size))), int(clampSafe(high, 0.0, double(size)))};
}

PixelRange coveredRange(double start, double length, int size)
{
    return clipRange(std::round(std::min(start, start + length)), std::round(std::max(start, start + length)), size);
}

/// A point in double: a line that ends far outside the canvas needs the precision.
using Point = std::array<double, 2>;

/// Cuts the segment to the rectangle from (0, 0) to `limit`. False when nothing is left.
bool clipSegment(Point& a, Point& b, const Point& limit)
{
    for (const int axis : {0, 1}) {
        if (std::max(a[axis], b[axis]) < 0.0 || std::min(a[axis], b[axis]) > limit[axis])
            return false;
        const int other = 1 - axis;
        const double slope = (b[other] - a[other]) / (b[axis] - a[axis]);
        for (Point* end : {&a, &b}) {
            const double inside = std::clamp((*end)[axis], 0.0, limit[axis]);
            if (inside != (*end)[axis])
                (*end)[other] += (inside - (*end)[axis]) * slope;
            (*end)[axis] = inside;
        }
    }
    // Rounding may have pushed an end out again.
    a[0] = clampSafe(a[0], 0.0, limit[0]);
    b[0] = clampSafe(b[0], 0.0, limit[0]);
    return true;
}

} // namespace

void Canvas::attachPixels(CanvasColor* pixels, int width, int height)
{
    pixels_ = pixels;
    width_ = pixels ? width : 0;
    height_ = pixels ? height : 0;
    canvasFlags.set(CanvasFlag::Dirty);
}

Vec2f Canvas::toPixels(Vec2f size) const
{
    return canvasFlags.has(CanvasFlag::Normalized) ? Vec2f{size.x * float(width_), size.y * float(height_)} : size;
}

Vec2f Canvas::toDevice(Vec2f position) const
{
    const Vec2f pixel = toPixels(position);
    return {pixel.x, canvasFlags.has(CanvasFlag::YUp) ? float(height_) - pixel.y - 1.0f : pixel.y};
}

void Canvas::fillRect(float x, float y, float width, float height, CanvasColor color)
{
    const Vec2f corner = toPixels({x, y});
    const Vec2f size = toPixels({width, height});
    if (!corner.isFinite() || !size.isFinite())
        return;
    const PixelRange columns = coveredRange(corner.x, size.x, width_);
    const PixelRange rows = coveredRange(corner.y, size.y, height_);
    for (int row = rows.first; row < rows.end; ++row)
        std::fill_n(&pixelAt(columns.first, flipY(row)), columns.end - columns.first, color);
}

void Canvas::addPixel(float x, float y, CanvasColor color)
{
    const Vec2f device = toDevice({x, y});
    const double column = std::round(device.x);
    const double row = std::round(device.y);
    if (!contains(column, row))
        return;
    // Adds the low seven bits of all bytes at once; their top bits go in without a carry.
    constexpr CanvasColor kTopBits = 0x80808080;
    CanvasColor& pixel = pixelAt(int(column), int(row));
    pixel = ((pixel & ~kTopBits) + (color & ~kTopBits)) ^ ((pixel ^ color) & kTopBits);
}

void Canvas::drawPoint(float x, float y, CanvasColor color)
{
    const Vec2f device = toDevice({x, y});
    splat(device.x, device.y, color);
}

void Canvas::drawLine(Vec2f from, Vec2f to, CanvasColor color, uint32_t pattern)
{
    from = toDevice(from);
    to = toDevice(to);
    Point a = {from.x, from.y};
    Point b = {to.x, to.y};
    if (!hasCanvas() || !from.isFinite() || !to.isFinite() || !clipSegment(a, b, {width_ - 1.0, height_ - 1.0}))
        return;

    const Point delta = {b[0] - a[0], b[1] - a[1]};
    const int steps = std::max(int(2.0 * std::max(std::abs(delta[0]), std::abs(delta[1]))), 1);
    for (int i = 0; i < steps; ++i)
        splat(a[0] + delta[0] * i / steps, a[1] + delta[1] * i / steps, i & pattern ? color ^ kColorMask : color);
}

void Canvas::lineTo(Vec2f to, CanvasColor color)
{
    drawLine(pen_, to, color);
    pen_ = to;
}

void Canvas::drawDisc(Vec2f center, Vec2f radii, CanvasColor color, bool filled)
{
    center = toDevice(center);
    radii = toPixels({std::abs(radii.x), std::abs(radii.y)});
    if (!center.isFinite() || !radii.isFinite())
        return;
    if (filled)
        fillEllipse(center, radii, color);
    else
        outlineEllipse(center, radii, color);
}

void Canvas::fillEllipse(Vec2f center, Vec2f radii, CanvasColor color)
{
    if (radii.x == 0.0f || radii.y == 0.0f)
        return;
    const double rx = radii.x, ry = radii.y;
    const PixelRange columns = clipRange(center.x - rx, center.x + rx + 2.0, width_);
    const PixelRange rows = clipRange(center.y - ry, center.y + ry + 2.0, height_);
    for (int row = rows.first; row < rows.end; ++row) {
        for (int column = columns.first; column < columns.end; ++column) {
            // The ellipse's equation over the length of its gradient is about the signed distance in pixels.
            const double u = (column - double(center.x)) / rx;
            const double v = (row - double(center.y)) / ry;
            const double distance = (sqr(u) + sqr(v) - 1.0) / (2.0 * std::hypot(u / rx, v / ry));
            blend(pixelAt(column, row), color, clampSafe(0.5 - distance, 0.0, 1.0));
        }
    }
}

void Canvas::outlineEllipse(Vec2f center, Vec2f radii, CanvasColor color)
{
    constexpr double kLeastRadiusSum = 1e-6;
    constexpr double kMaxSplats = 1 << 20; // Bounds the time that an absurd radius can take.
    constexpr double kPi = std::numbers::pi;
    const double radiusSum = double(radii.x) + radii.y;
    if (radiusSum < kLeastRadiusSum)
        return;

    // Ramanujan's approximation.
    const double h3 = 3.0 * sqr((radii.x - radii.y) / radiusSum);
    const double perimeter = kPi * radiusSum * (1.0 + h3 / (10.0 + std::sqrt(4.0 - h3)));
    const int count = int(std::min(16.0 + perimeter, kMaxSplats));

    const double sine = 2.0 * kPi / count;
    const double cosine = std::sqrt(1.0 - sqr(sine));
    Point direction = {1.0, 0.0};
    for (int i = 0; i < count; ++i) {
        splat(center.x + radii.x * direction[0], center.y + radii.y * direction[1], color);
        direction = {direction[0] * cosine - direction[1] * sine, direction[0] * sine + direction[1] * cosine};
    }
}

void Canvas::drawDashedRect(Vec2f corner, Vec2f oppositeCorner)
{
    const Vec2f a = toDevice(corner);
    const Vec2f b = toDevice(oppositeCorner);
    if (!a.isFinite() || !b.isFinite())
        return;
    const double left = std::round(std::min(a.x, b.x)), right = std::round(std::max(a.x, b.x));
    const double top = std::round(std::min(a.y, b.y)), bottom = std::round(std::max(a.y, b.y));

    const auto dash = [&](double column, double row, int along) {
        if (contains(column, row))
            pixelAt(int(column), int(row)) = along / kDashLength % 2 ? kColorMask : 0;
    };
    const PixelRange columns = clipRange(left, right + 1.0, width_);
    for (int column = columns.first; column < columns.end; ++column) {
        dash(column, top, column);
        dash(column, bottom, column);
    }
    const PixelRange rows = clipRange(top, bottom + 1.0, height_);
    for (int row = rows.first; row < rows.end; ++row) {
        dash(left, row, row);
        dash(right, row, row);
    }
}

void Canvas::splat(double column, double row, CanvasColor color)
{
    const double left = std::floor(column);
    const double top = std::floor(row);
    const double columnWeights[] = {1.0 - (column - left), column - left};
    const double rowWeights[] = {1.0 - (row - top), row - top};
    for (const int dy : {0, 1}) {
        for (const int dx : {0, 1}) {
            if (contains(left + dx, top + dy))
                blend(pixelAt(int(left + dx), int(top + dy)), color, columnWeights[dx] * rowWeights[dy]);
        }
    }
}

void Canvas::blend(CanvasColor& pixel, CanvasColor color, double coverage) const
{
    const double opacity = canvasFlags.has(CanvasFlag::ColorAlpha) ? (color >> 24) / 255.0 : 1.0;
    const uint32_t weight = uint32_t(coverage * opacity * kWeightSteps + 0.5);
    CanvasColor result = pixel & ~kColorMask;
    for (const int shift : {0, 8, 16}) {
        const uint32_t mixed = (pixel >> shift & 0xFF) * (kWeightSteps - weight) + (color >> shift & 0xFF) * weight;
        result |= (mixed + kWeightSteps / 2) / kWeightSteps << shift;
    }
    pixel = result;
}

} // namespace CDRUtils
