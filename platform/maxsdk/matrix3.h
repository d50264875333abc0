#pragma once

#include "maxsdk/point3.h"

/// An affine transform of row vectors: three axis rows, then the translation. `a * b` applies `a` first.
class Matrix3 {
public:
    /// The identity.
    constexpr Matrix3() = default;
    constexpr Matrix3(const Point3& x, const Point3& y, const Point3& z, const Point3& translation)
        : rows_{x, y, z, translation}
    {}

    constexpr const Point3& GetRow(int row) const { return rows_[row]; }
    constexpr void SetRow(int row, const Point3& value) { rows_[row] = value; }
    constexpr const Point3& GetTrans() const { return rows_[3]; }
    constexpr void SetTrans(const Point3& translation) { rows_[3] = translation; }

    constexpr Point3 VectorTransform(const Point3& v) const { return rows_[0] * v.x + rows_[1] * v.y + rows_[2] * v.z; }
    constexpr Point3 PointTransform(const Point3& p) const { return VectorTransform(p) + rows_[3]; }

    constexpr Matrix3 operator*(const Matrix3& next) const
    {
        return {next.VectorTransform(rows_[0]), next.VectorTransform(rows_[1]), next.VectorTransform(rows_[2]),
                next.PointTransform(rows_[3])};
    }

    constexpr bool operator==(const Matrix3&) const = default;

    /// Inverts in double precision. A singular matrix becomes all zero.
    void Invert();

private:
    Point3 rows_[4] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
};

constexpr Point3 operator*(const Point3& p, const Matrix3& m)
{
    return m.PointTransform(p);
}

Matrix3 Inverse(Matrix3 m);
Matrix3 TransMatrix(const Point3& translation);
Matrix3 ScaleMatrix(const Point3& scale);

/// A right-handed rotation by `radians` about `axis`, which need not have unit length.
Matrix3 RotAngleAxisMatrix(const Point3& axis, float radians);
