// Displacement by a texture, and gradients that take it into account.

#include "volume/volume_shader.h"

#include <cmath>

using KUtils::Color;
using KUtils::Matrix;
using KUtils::Vector;

namespace {

// Row i is the unit vector along axis i. Used as a Jacobian, it says that the base moves one for
// one with the point.
constexpr Matrix kAxes = Matrix::identity();

/// The vector of `component(0)`, `component(1)` and `component(2)`.
template <typename Component>
Vector perAxis(Component&& component)
{
    return {component(0), component(1), component(2)};
}

// An array whose count differs from the grid's cell count is treated as absent, so that indices
// worked out for this grid are not used on a field of another size.
bool coversGrid(const VolumeShader& volume, const VolumeShader::VectorArray& field)
{
    return !field.empty() && field.count() == cellCount(volume.gridSize);
}

Vector blendCells(const VolumeShader::VectorArray& field, const CellWeights& weights)
{
    Vector sum{};
    weights.forEachCorner([&](int64_t cell, float weight) { sum += field[cell] * weight; });
    return sum;
}

Color displacementTexture(const VolumeShader& volume, const Vector& point)
{
    return volume.SampleTexture(TextureSlot::FineDisplacement, volume.worldToGrid(point), point).color;
}

/// Negated, because moving the sample one way moves what is seen the other way.
Vector vectorOffset(const VolumeShader& volume, const Vector& point)
{
    const Color texture = displacementTexture(volume, point);
    return Vector(texture.r, texture.g, texture.b) * -volume.params.displmul;
}

Displacement alongDirection(const VolumeShader& volume, const Vector& base, const Vector& towardsInside, float time)
{
    // The length is now 1 or 0, which 0.5 tells apart; the negated test also rejects NaN. Without
    // a direction there is no displacement.
    const Vector direction = normalizeOrZero(towardsInside);
    if (!(direction.lengthSqr() >= 0.5f))
        return {};
    // Turns world units into cells: at 10 cells per unit, a texture mean of 0.5 and a `displmul`
    // of 2 move the sample by 10 cells.
    const float cellsPerUnit = volume.getWorldToGridTransform(time).m[0].length();
    const float magnitude = cellsPerUnit * displacementTexture(volume, base).mean() * volume.params.displmul;
    return {direction * magnitude, base, direction, magnitude};
}

/// The slot's value where it stands, whatever the displacement.
float undisplaced(const VolumeShader& volume, const Vector& point, ChannelSlot::Enum slot, float time)
{
    return volume.sampleSlot(point, slot, time, Sampler::Default, ChannelRequest::Undisplaced);
}

// The differences are not divided by `distance`; a caller that needs a slope does so itself. The
// sample at the point serves all three axes.
Vector forwardDifferences(const VolumeShader& volume, const Vector& point, float distance, float time)
{
    const auto surface = [&](const Vector& p) { return undisplaced(volume, p, ChannelSlot::Surface, time); };
    const float here = surface(point);
    return perAxis([&](int axis) { return surface(point + kAxes[axis] * distance) - here; });
}

float centralDifference(const VolumeShader& volume, const Vector& point, const Vector& reach, ChannelSlot::Enum slot,
                        float time)
{
    return undisplaced(volume, point + reach, slot, time) - undisplaced(volume, point - reach, slot, time);
}

Vector smoothGradient(const VolumeShader& volume, const Vector& point, ChannelSlot::Enum slot, float time)
{
    // In cells. The samples lie 0.001 apart, hence the factor 0.5 / 0.0005 = 1000: a slope of 2
    // per cell gives a difference of 0.002, which comes back as 2.
    constexpr float kReach = 0.0005f;
    return perAxis([&](int axis) { return centralDifference(volume, point, kAxes[axis] * kReach, slot, time); }) *
           (0.5f / kReach);
}

/// The nearest sampler's field is made of blocks: it changes only across the face that the point is closest to.
Vector blockGradient(const VolumeShader& volume, const Vector& point, ChannelSlot::Enum slot, float time)
{
    constexpr float kFaceReach = 0.1f; // In cells.
    // Cell values sit at whole coordinates, so blocks meet halfway between them: for 3.4 the face
    // is at 3.5, a distance of 0.1.
    const Vector toFace = perAxis([&](int axis) { return std::abs(point[axis] - (std::floor(point[axis]) + 0.5f)); });
    int closest = 0;
    for (int axis : {1, 2}) {
        if (toFace[axis] < toFace[closest])
            closest = axis;
    }
    Vector gradient{};
    // Further than the reach from the face, both samples fall into one block and the gradient is
    // zero. Nearer, a jump from 0 to 1 gives 0.5, because the difference is not divided by the
    // reach.
    gradient[closest] = 0.5f * centralDifference(volume, point, kAxes[closest] * kFaceReach, slot, time);
    return gradient;
}

/// Tilts the gradient at a displaced point by the slope of the displacement, as bump mapping does.
Vector tiltByDisplacement(const VolumeShader& volume, const Vector& gradient, const Vector& point,
                          const Displacement& displacement, float time)
{
    // The projection at the end divides by the squared length, so a zero gradient would become
    // NaN.
    if (gradient.lengthSqr() == 0.0f)
        return gradient;

    const VolumeShaderParams& params = volume.params;
    const auto& positions = volume.displacementArrays[VolumeShader::kDisplacementPositions];
    const Matrix baseJacobian = coversGrid(volume, positions) ? volume.sampleVectorGrid(point, positions) : kAxes;
    // How much the offset changes when the base moves. Outside the vector modes the direction is
    // held fixed and only the magnitude varies. Both magnitudes must be in the same units, since a
    // constant mismatch would be multiplied by 1 / kReach = 100.
    const auto offsetChange = [&](const Vector& base) {
        if (params.displ2d == DisplacementMode::SurfaceVector || params.displ2d == DisplacementMode::Vector)
            return vectorOffset(volume, base) - displacement.offset;
        const float magnitude = displacementTexture(volume, base).mean() * volume.getGridScale(time) * params.displmul;
        return displacement.direction * (magnitude - displacement.magnitude);
    };

    constexpr float kReach = 0.01f;
    // The chain rule: `moved` is how far the displaced point travels when the undisplaced one
    // takes a small step along the axis, and its dot product with the gradient is the resulting
    // change in value.
    const Vector chained = perAxis([&](int axis) {
        const Vector moved = offsetChange(displacement.base + baseJacobian[axis] * kReach) + kAxes[axis] * kReach;
        return dot(moved, gradient) * (1.0f / kReach);
    });
    // Adds only the part of `chained` that is perpendicular to the gradient. With gradient (0, 0,
    // 2) and chained (1, 0, 3) the factor is 6 / 4, and the result is (1, 0, 2). A constant offset
    // leaves the gradient unchanged.
    return gradient + chained - gradient * (dot(chained, gradient) / gradient.lengthSqr());
}

} // namespace

// Whichever branch is taken, `offset` equals `direction` times `magnitude`; the vector modes keep
// this by storing the offset as direction with magnitude 1. Without a positions grid, the field's
// own slope over one cell, taken at time 0, supplies the direction.
Displacement VolumeShader::getDisplacementOffset(const Vector& gridPoint, float time) const
{
    if (params.displ2d == DisplacementMode::Vector) {
        const Vector offset = vectorOffset(*this, gridPoint);
        return {offset, gridPoint, offset, 1.0f};
    }

    const VectorArray& positions = displacementArrays[kDisplacementPositions];
    if (!coversGrid(*this, positions))
        return alongDirection(*this, gridPoint, forwardDifferences(*this, gridPoint, 1.0f, 0.0f), time);

    const CellWeights weights = getCellWeights(gridPoint);
    const Vector base = blendCells(positions, weights);
    if (params.displ2d == DisplacementMode::SurfaceVector) {
        const Vector offset = vectorOffset(*this, base);
        return {offset, base, offset, 1.0f};
    }

    // Positions without matching normals give no displacement. The normals are negated because
    // `alongDirection` expects a vector that points inwards.
    const VectorArray& normals = displacementArrays[kDisplacementDirections];
    return coversGrid(*this, normals) ? alongDirection(*this, base, -blendCells(normals, weights), time)
                                      : Displacement{};
}

Vector VolumeShader::getDensityGradient(const Vector& gridPoint, const Displacement* displacement,
                                        ChannelSlot::Enum slot, float time) const
{
    if (slot == ChannelSlot::Surface && flags.has(VolumeFlag::SurfaceFromTexture)) {
        constexpr float kWidth = 0.02f; // Textures are dear, so four samples have to do instead of six.
        // Starting half a width back on every axis makes each pair of samples span 0.01 to either
        // side of the point along its own axis.
        return forwardDifferences(*this, gridPoint - Vector(kWidth / 2), kWidth, time) * (1.0f / kWidth);
    }
    // `smoothGradient` reaches so little that in a field of blocks it would be zero nearly
    // everywhere, hence the separate method for the nearest sampler.
    if (!flags.has(VolumeFlag::DisplacementReady)) {
        return params.sampler == Sampler::Nearest ? blockGradient(*this, gridPoint, slot, time)
                                                  : smoothGradient(*this, gridPoint, slot, time);
    }

    // A displacement that is passed in must belong to this point and time; it saves working it out
    // again.
    const Displacement moved = displacement ? *displacement : getDisplacementOffset(gridPoint, time);
    const Vector point = gridPoint + moved.offset;
    return tiltByDisplacement(*this, smoothGradient(*this, point, slot, time), point, moved, time);
}

// Returns slopes, not values: row i is the field's change per cell along axis i, blended from the
// differences at the surrounding corners. A field that does not cover the grid gives a zero
// matrix.
Matrix VolumeShader::sampleVectorGrid(const Vector& gridPoint, const VectorArray& field) const
{
    Matrix jacobian{};
    if (!coversGrid(*this, field))
        return jacobian;

    const CellWeights weights = getCellWeights(gridPoint);
    for (uint32_t corner = 0; corner < 8; ++corner) {
        if (corner & weights.borderMask)
            continue;
        const int64_t cell = weights.cornerIndex(corner);
        for (int axis = 0; axis < 3; ++axis) {
            // The next cell must exist. On an axis of 8 cells, a corner in cell 7 adds nothing, as
            // its neighbour would lie outside the row.
            if (weights.cell[axis] + int(corner >> axis & 1) < gridSize[axis] - 1)
                jacobian[axis] += (field[cell + weights.strides[axis]] - field[cell]) * weights.cornerWeight(corner);
        }
    }
    return jacobian;
}

bool VolumeShader::bendDirection(const Vector& gridPoint, Vector& direction, float stepLength, float time) const
{
    const Vector gradient = getDensityGradient(gridPoint, nullptr, ChannelSlot::Surface, time);
    // Removes the gradient's part along the ray, which holds only if `direction` has unit length.
    const Vector sideways = gradient - direction * dot(direction, gradient);
    const Vector bent = normalize(direction + sideways * (stepLength * params.hhfactor));
    if (!bent.isFinite())
        return false;

    constexpr float kLeastTurnSqr = 1e-6f;
    // The new direction is stored even when the turn is below about 0.001 radians, so small turns
    // add up although the result is false.
    const bool turned = (bent - direction).lengthSqr() > kLeastTurnSqr;
    direction = bent;
    return turned;
}
