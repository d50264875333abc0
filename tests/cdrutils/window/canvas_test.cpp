/*
 * Checks the pixels that the canvas's drawing calls produce, and that none fall outside it. The
 * fixture is itself a canvas laid over the middle third of a larger buffer. Its destructor looks
 * for stray writes after every test, so even a test without assertions checks something.
 */
#include "cdrutils/window/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <vector>

using namespace CDRUtils;

namespace {

constexpr CanvasColor kRed = 0x0000FF;

/// A black canvas of 40 x 30 pixels, between two margins that nothing may write to.
class CanvasTest : public testing::Test, public Canvas {
protected:
    CanvasTest() { attachPixels(storage_.data() + kArea, 40, 30); }
    ~CanvasTest() override
    {
        // Blackens the canvas first, so any pixel still set lies in a margin.
        std::ranges::fill(pixels(), 0);
        EXPECT_EQ(std::ranges::count(storage_, 0u), 3 * kArea) << "wrote outside the canvas";
    }

    CanvasColor at(int column, int row) const { return pixels()[row * width() + column]; }

    /// In whole pixels.
    double redArea() const
    {
        double sum = 0.0;
        // Red is the lowest byte. A partly covered pixel adds its fraction, so smooth edges still
        // sum to the true area.
        for (const CanvasColor pixel : pixels())
            sum += (pixel & 0xFF) / 255.0;
        return sum;
    }

private:
    static constexpr int kArea = 40 * 30;
    std::vector<CanvasColor> storage_ = std::vector<CanvasColor>(3 * kArea);
};

TEST_F(CanvasTest, DiscCoversItsAreaAndAnOutlineOnlyItsRim)
{
    drawDisc({20.3f, 14.0f}, {10.0f, 10.0f}, kRed, false);
    EXPECT_EQ(at(20, 14), 0u);
    for (const CanvasColor rim : {at(30, 14), at(10, 14), at(20, 4), at(20, 24)})
        EXPECT_GT(rim, 128u);

    fillRect(0, 0, 40, 30, 0);
    drawDisc({20.0f, 14.0f}, {10.0f, 10.0f}, kRed, true);
    EXPECT_NEAR(redArea(), 100.0 * std::numbers::pi, 3.0);
    EXPECT_EQ(at(20, 14), kRed);
}

TEST_F(CanvasTest, PointIsSharedByFourPixelsAndWeightedByItsAlpha)
{
    drawPoint(2.25f, 3.5f, kRed);
    // Three quarters of the point fall on column 2 and half on each row: 0.75 * 0.5 * 256 = 96,
    // and 0.25 * 0.5 * 256 = 32.
    EXPECT_EQ((std::vector{at(2, 3), at(3, 3), at(2, 4), at(3, 4)}), (std::vector<CanvasColor>{96, 32, 96, 32}));
    canvasFlags.set(CanvasFlag::ColorAlpha);
    drawPoint(9.0f, 9.0f, 0x33FF00FF);
    // The alpha 0x33 is a fifth of 0xFF, which scales 0xFF to 0x33.
    EXPECT_EQ(at(9, 9), 0x330033u);
}

TEST_F(CanvasTest, CoordinatesFollowTheFlags)
{
    canvasFlags = {CanvasFlag::YUp, CanvasFlag::Normalized};
    fillRect(0.5f, 0.1f, -0.25f, -0.1f, kRed);
    // A width of -0.25 * 40 reaches from column 20 back to 10, and a height of -0.1 * 30 from 3
    // down to 0. Counted upwards, these are rows 27 to 29.
    EXPECT_EQ(redArea(), 10 * 3);
    EXPECT_EQ(at(10, 29) & at(19, 27), kRed);
    addPixel(0.25f, 0.0f, 0xFF8002);
    // The low bytes 0xFF + 0x02 leave 0x01, and the 0x80 above stays as it was.
    EXPECT_EQ(at(10, 29), 0xFF8001u) << "bytes wrap without a carry";
}

TEST_F(CanvasTest, LineFromFarOutsideIsClippedWithoutMoving)
{
    drawLine({-1e6f, -1e6f + 3.0f}, {1e6f, 1e6f + 3.0f}, kRed);
    // The line is row = column + 3, so column 25 ends on row 28, inside the canvas.
    for (int column = 0; column < 26; ++column)
        EXPECT_GT(at(column, column + 3), 180u) << column;

    drawLine({0.0f, 1.0f}, {16.0f, 1.0f}, kRed, 8);
    EXPECT_EQ(at(2, 1), kRed);
    // The gap of the dashed line is drawn in the complement of the colour.
    EXPECT_EQ(at(6, 1), 0xFFFF00u);
}

TEST_F(CanvasTest, HostileCoordinatesStayInside)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float values[] = {-kInfinity, -3e38f, -0.5f, 0.0f, 39.5f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
    // Pairs each value with every other and itself. The destructor's margin check is the verdict.
    for (const float a : values) {
        drawDisc({5.0f, 5.0f}, {a, 3.0f}, kRed, false);
        for (const float b : values) {
            fillRect(a, b, b, a, kRed);
            addPixel(a, b, kRed);
            drawPoint(a, b, kRed);
            drawLine({a, b}, {b, -a}, kRed);
            drawDisc({a, b}, {b, a}, kRed, true);
            drawDashedRect({a, b}, {20.0f, -a});
        }
    }
}

} // namespace
