/*
 * Provides plain float colours with and without alpha. Nothing here clamps, so sums and products
 * may leave the range 0 to 1, and code that packs them into bytes has to limit them itself.
 */
#pragma once

#include "maxsdk/point3.h"

/// Linear RGB.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b) : r(r), g(g), b(b) {}
    // Explicit, like the conversion back, so that a vector never turns into a colour unnoticed.
    constexpr explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    constexpr explicit operator Point3() const { return {r, g, b}; }

    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    constexpr Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s}; }
    constexpr bool operator==(const Color&) const = default;
};

struct AColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr AColor() = default;
    // Alpha defaults to opaque here, whereas a default-constructed AColor is fully transparent.
    constexpr AColor(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
    constexpr explicit AColor(const Color& c, float a = 1.0f) : r(c.r), g(c.g), b(c.b), a(a) {}

    constexpr bool operator==(const AColor&) const = default;
};
