#pragma once

#include "cdrutils/vec.h"
#include "kutils/color.h"

/// Splatting is the reverse of trilinear sampling: a value is shared among the eight cells around a point. Shares
/// that fall outside the grid are lost. Nothing is locked, so threads need grids or regions of their own.

void splatScalarTrilinear(float* grid, const CDRUtils::Vec3i& size, const KUtils::Vector& point, float value);

void splatColorTrilinear(KUtils::Color* grid, const CDRUtils::Vec3i& size, const KUtils::Vector& point,
                         const KUtils::Color& value);

/// Also adds each cell's share to `weights`, unless that is null.
void splatColorTrilinearWeighted(KUtils::Color* grid, const CDRUtils::Vec3i& size, const KUtils::Vector& point,
                                 const KUtils::Color& value, float* weights);
