#pragma once

#include <algorithm>

namespace KUtils {

/// Linear RGB. Like a float, it is uninitialised unless constructed with values or `{}`.
struct Color {
    float r, g, b;

    Color() = default;
    constexpr Color(float r, float g, float b) : r(r), g(g), b(b) {}
    constexpr explicit Color(float gray) : r(gray), g(gray), b(gray) {}

    constexpr float& operator[](int channel) { return channel == 0 ? r : channel == 1 ? g : b; }
    constexpr float operator[](int channel) const { return channel == 0 ? r : channel == 1 ? g : b; }

    constexpr Color operator-() const { return {-r, -g, -b}; }
    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    constexpr Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s}; }
    constexpr Color& operator+=(const Color& c) { return *this = *this + c; }
    constexpr Color& operator-=(const Color& c) { return *this = *this - c; }
    constexpr Color& operator*=(const Color& c) { return *this = *this * c; }
    constexpr Color& operator*=(float s) { return *this = *this * s; }
    constexpr Color& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Color&) const = default;

    constexpr float sum() const { return r + g + b; }
    constexpr float mean() const { return sum() / 3.0f; }

    // By value: std::min and std::max return references, which would force the colour into memory.
    constexpr float minComponent() const
    {
        const float least = g < r ? g : r;
        return b < least ? b : least;
    }
    constexpr float maxComponent() const
    {
        const float most = g > r ? g : r;
        return b > most ? b : most;
    }

    /// 1 - c: turns an opacity into a transmittance and back.
    constexpr Color complement() const { return {1.0f - r, 1.0f - g, 1.0f - b}; }

    /// The colour of f(r), f(g), f(b).
    template <typename F>
    constexpr Color map(F f) const
    {
        return {f(r), f(g), f(b)};
    }
};

inline constexpr Color kBlack(0.0f);
inline constexpr Color kWhite(1.0f);

constexpr Color operator*(float s, const Color& c)
{
    return c * s;
}

/// `a / b` in each channel, with 0 where `b` is 0.
constexpr Color divOrZero(const Color& a, const Color& b)
{
    return {b.r != 0.0f ? a.r / b.r : 0.0f, b.g != 0.0f ? a.g / b.g : 0.0f, b.b != 0.0f ? a.b / b.b : 0.0f};
}

/// A colour with alpha, as texture maps give it.
struct AColor {
    Color color;
    float alpha;

    constexpr bool operator==(const AColor&) const = default;
};

namespace simd {

/// A colour padded to 16 bytes, so that one vector load fetches it.
struct alignas(16) Color3f : Color {
    Color3f() = default;
    constexpr Color3f(const Color& c) : Color(c) {}
};

} // namespace simd
} // namespace KUtils
