#pragma once

#include "cdrutils/vec.h"
#include "kutils/flags.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace CDRUtils {

/// 0x00BBGGRR. With `CanvasFlag::ColorAlpha` the top byte is an opacity.
using CanvasColor = uint32_t;

enum class CanvasFlag : uint32_t {
    Dirty = 0x1,      ///< Must be painted again before it is shown.
    YUp = 0x2,        ///< Row 0 is the bottom row.
    Normalized = 0x4, ///< Positions and sizes are fractions of the width and the height.
    ColorAlpha = 0x8,
};

/// Anti-aliased drawing into 32-bit pixels that someone else owns. Pixel centres lie at integer coordinates.
/// Everything is clipped, and shapes with non-finite coordinates are ignored.
class Canvas {
public:
    /// Draws into `width` x `height` pixels, top row first, from now on. Null leaves no canvas.
    void attachPixels(CanvasColor* pixels, int width, int height);

    bool hasCanvas() const { return pixels_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    /// Top row first, whatever the flags.
    std::span<CanvasColor> pixels() const { return {pixels_, static_cast<size_t>(width_) * height_}; }

    /// Turns a row counted from the top into the canvas's y, and back.
    int flipY(int y) const { return canvasFlags.has(CanvasFlag::YUp) ? height_ - y - 1 : y; }
    /// The column and the row from the top of a canvas position.
    Vec2f toDevice(Vec2f position) const;

    /// A negative size extends towards lower coordinates.
    void fillRect(float x, float y, float width, float height, CanvasColor color);
    /// Adds each byte of `color` to the pixel's, wrapping around.
    void addPixel(float x, float y, CanvasColor color);
    /// Spreads one pixel's worth of colour over the four pixels around the position.
    void drawPoint(float x, float y, CanvasColor color);
    /// Steps by half pixels; step i takes the inverse colour when `i & pattern` is not 0.
    void drawLine(Vec2f from, Vec2f to, CanvasColor color, uint32_t pattern = 0);
    void moveTo(Vec2f position) { pen_ = position; }
    void lineTo(Vec2f to, CanvasColor color);
    void drawDisc(Vec2f center, Vec2f radii, CanvasColor color, bool filled);
    /// An outline in black and white dashes, which shows on any background.
    void drawDashedRect(Vec2f corner, Vec2f oppositeCorner);

    KUtils::Flags<CanvasFlag> canvasFlags;

private:
    Vec2f toPixels(Vec2f size) const;
    bool contains(double column, double row) const
    {
        return column >= 0 && column < width_ && row >= 0 && row < height_;
    }
    CanvasColor& pixelAt(int column, int row) const { return pixels_[static_cast<size_t>(row) * width_ + column]; }
    void blend(CanvasColor& pixel, CanvasColor color, double coverage) const;
    void splat(double column, double row, CanvasColor color);
    void fillEllipse(Vec2f center, Vec2f radii, CanvasColor color);
    void outlineEllipse(Vec2f center, Vec2f radii, CanvasColor color);

    CanvasColor* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    Vec2f pen_ = {};
};

} // namespace CDRUtils
