#pragma once

#include "kutils/vector.h"

namespace KUtils {

/// A 3 x 3 matrix, stored as the images of the x, y and z axes.
struct Matrix {
    Vector axes[3];

    static constexpr Matrix diagonal(const Vector& d) { return {{{d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}}}; }
    static constexpr Matrix identity() { return diagonal(Vector(1.0f)); }

    constexpr Vector& operator[](int axis) { return axes[axis]; }
    constexpr const Vector& operator[](int axis) const { return axes[axis]; }

    constexpr Vector operator*(const Vector& v) const { return axes[0] * v.x + axes[1] * v.y + axes[2] * v.z; }
    /// `m` is applied first.
    constexpr Matrix operator*(const Matrix& m) const { return {{*this * m[0], *this * m[1], *this * m[2]}}; }
    constexpr Matrix operator*(float s) const { return {{axes[0] * s, axes[1] * s, axes[2] * s}}; }
    constexpr Matrix operator+(const Matrix& m) const { return {{axes[0] + m[0], axes[1] + m[1], axes[2] + m[2]}}; }
    constexpr Matrix operator-(const Matrix& m) const { return {{axes[0] - m[0], axes[1] - m[1], axes[2] - m[2]}}; }
    constexpr bool operator==(const Matrix& m) const { return axes[0] == m[0] && axes[1] == m[1] && axes[2] == m[2]; }

    constexpr float determinant() const { return dot(cross(axes[0], axes[1]), axes[2]); }
    bool isFinite() const { return axes[0].isFinite() && axes[1].isFinite() && axes[2].isFinite(); }
};

constexpr Matrix transpose(const Matrix& m)
{
    return {{{m[0].x, m[1].x, m[2].x}, {m[0].y, m[1].y, m[2].y}, {m[0].z, m[1].z, m[2].z}}};
}

/// The transposed inverse times the determinant. It exists for every matrix.
constexpr Matrix cofactors(const Matrix& m)
{
    return {{cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])}};
}

/// The transposed inverse, which carries normals. Not finite when `m` is singular.
constexpr Matrix normalMatrix(const Matrix& m)
{
    // The determinant is the cube of the scale, so it leaves the range of a float long before the result does.
    const Matrix c = cofactors(m);
    const double scale = 1.0 / (double(c[2].x) * m[2].x + double(c[2].y) * m[2].y + double(c[2].z) * m[2].z);
    const auto scaled = [scale](const Vector& v) {
        return Vector(float(v.x * scale), float(v.y * scale), float(v.z * scale));
    };
    return {{scaled(c[0]), scaled(c[1]), scaled(c[2])}};
}

/// Not finite when `m` is singular.
constexpr Matrix inverse(const Matrix& m)
{
    return transpose(normalMatrix(m));
}

/// The affine map p -> m * p + offset. Cache files store these twelve floats in this order.
struct Transform {
    Matrix m;
    Vector offset;

    static constexpr Transform identity() { return {Matrix::identity(), {}}; }
    static constexpr Transform translation(const Vector& offset) { return {Matrix::identity(), offset}; }
    static constexpr Transform scaling(const Vector& factors) { return {Matrix::diagonal(factors), {}}; }

    /// Maps a point; `m * v` maps a direction.
    constexpr Vector operator*(const Vector& point) const { return m * point + offset; }
    /// `t` is applied first.
    constexpr Transform operator*(const Transform& t) const { return {m * t.m, *this * t.offset}; }
    constexpr Transform operator*(float s) const { return {m * s, offset * s}; }
    constexpr Transform operator+(const Transform& t) const { return {m + t.m, offset + t.offset}; }
    constexpr Transform operator-(const Transform& t) const { return {m - t.m, offset - t.offset}; }
    constexpr bool operator==(const Transform&) const = default;

    bool isFinite() const { return m.isFinite() && offset.isFinite(); }
};

static_assert(sizeof(Transform) == 12 * sizeof(float));

/// Not finite when `t` is singular.
constexpr Transform inverse(const Transform& t)
{
    const Matrix m = inverse(t.m);
    return {m, -(m * t.offset)};
}

} // namespace KUtils
