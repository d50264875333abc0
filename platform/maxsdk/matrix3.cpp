/*
 * Builds and inverts affine transforms for row vectors, where the translation is the fourth row
 * and the implied last column is 0, 0, 0, 1.
 */
#include "maxsdk/matrix3.h"

void Matrix3::Invert()
{
    // Wrapping the indices modulo 3 gives each cofactor its sign, so no alternating signs are
    // needed below.
    const auto at = [this](int row, int column) { return static_cast<double>(rows_[row % 3][column % 3]); };
    double adjugate[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            adjugate[column][row] =
                at(row + 1, column + 1) * at(row + 2, column + 2) - at(row + 1, column + 2) * at(row + 2, column + 1);

    const double determinant = at(0, 0) * adjugate[0][0] + at(0, 1) * adjugate[1][0] + at(0, 2) * adjugate[2][0];
    const double scale = determinant != 0.0 ? 1.0 / determinant : 0.0;
    // Copied because the loop overwrites the translation column by column while still reading all
    // of it.
    const Point3 translation = rows_[3];
    for (int column = 0; column < 3; ++column) {
        double moved = 0.0;
        for (int row = 0; row < 3; ++row) {
            rows_[row][column] = static_cast<float>(adjugate[row][column] * scale);
            // The new translation is the old one, negated and sent through the inverted axes.
            moved -= translation[row] * adjugate[row][column] * scale;
        }
        rows_[3][column] = static_cast<float>(moved);
    }
}

Matrix3 Inverse(Matrix3 m)
{
    m.Invert();
    return m;
}

Matrix3 TransMatrix(const Point3& translation)
{
    Matrix3 m;
    m.SetTrans(translation);
    return m;
}

Matrix3 ScaleMatrix(const Point3& scale)
{
    return {{scale.x, 0.0f, 0.0f}, {0.0f, scale.y, 0.0f}, {0.0f, 0.0f, scale.z}, {}};
}

Matrix3 RotAngleAxisMatrix(const Point3& axis, float radians)
{
    const Point3 unit = Normalize(axis);
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    Matrix3 m;
    for (int row = 0; row < 3; ++row) {
        const Point3 v = m.GetRow(row);
        // Rodrigues' formula, applied to each identity axis. A quarter turn about z takes the x
        // row (1, 0, 0) to (0, 1, 0).
        m.SetRow(row, v * cosine + CrossProd(unit, v) * sine + unit * (DotProd(unit, v) * (1.0f - cosine)));
    }
    return m;
}
