#pragma once

#include "maxsdk/matrix3.h"

class CindraFrameData;

/// The maps between world space and a frame's grid coordinates, where cell (i, j, k) sits at (i, j, k).
/// Operators run once for each particle, so they keep one of these and invert matrices only when something moved.
class GridSpace {
public:
    void update(const Matrix3& objectToWorld, const CindraFrameData& frame);

    Point3 toGrid(const Point3& worldPosition) const { return worldPosition * worldToGrid_; }
    Point3 toWorld(const Point3& gridPosition) const { return gridPosition * gridToWorld_; }
    Point3 directionToWorld(const Point3& gridDirection) const { return gridToWorld_.VectorTransform(gridDirection); }

private:
    Matrix3 objectToWorld_;
    Matrix3 objectToGrid_;
    Matrix3 worldToGrid_;
    Matrix3 gridToWorld_;
};
