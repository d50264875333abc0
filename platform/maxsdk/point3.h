#pragma once

#include <cmath>

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct IPoint2 {
    int x = 0;
    int y = 0;
};

struct Point3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Point3() = default;
    constexpr Point3(float x, float y, float z) : x(x), y(y), z(z) {}

    constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr Point3 operator-() const { return {-x, -y, -z}; }
    constexpr Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Point3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Point3& operator+=(const Point3& p) { return *this = *this + p; }
    constexpr Point3& operator-=(const Point3& p) { return *this = *this - p; }
    constexpr Point3& operator*=(float s) { return *this = *this * s; }
    constexpr Point3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Point3&) const = default;
};

constexpr Point3 operator*(float s, const Point3& p)
{
    return p * s;
}

constexpr float DotProd(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Point3 CrossProd(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float LengthSquared(const Point3& p)
{
    return DotProd(p, p);
}

inline float Length(const Point3& p)
{
    return std::sqrt(LengthSquared(p));
}

/// The zero vector stays zero.
inline Point3 Normalize(const Point3& p)
{
    const float length = Length(p);
    return length > 0.0f ? p / length : p;
}

struct Box3 {
    Point3 pmin;
    Point3 pmax;
};
