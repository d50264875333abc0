/*
 * Keeps one volume's state for a frame: where its grid lies in the world, which channels feed its
 * slots, and how long precomputed data lives. The transform setters store pairs for shutter open
 * and close and derive inverses, scales and motion from them once, so that the getters only pick
 * or blend. A new grid size drops the precomputed data, so it must be set before the passes that
 * build that data. Construction, destruction and release share one reset, which also returns the
 * frame references.
 */
#include "volume/volume_shader.h"

#include "cache/frame_registry.h"
#include "cdrutils/log.h"
#include "volume/light_cache.h"

#include <cmath>
#include <new>
#include <utility>

using KUtils::Matrix;
using KUtils::Transform;
using KUtils::Vector;

namespace {

float meanAxisLength(const Matrix& m)
{
    return (m[0].length() + m[1].length() + m[2].length()) * (1.0f / 3.0f);
}

/// The axis, times the angle, of the turn that takes the axes of `from` closest to those of `to`.
Vector rotationBetween(const Matrix& from, const Matrix& to)
{
    // For perpendicular axes, the three cross products add up to twice the sine of the angle along
    // the turn's axis, hence the half below.
    Vector sine{};
    for (int i = 0; i < 3; ++i)
        sine += cross(from[i], to[i]) / to[i].lengthSqr();
    sine *= 0.5f;

    constexpr float kSmallAngle = 1e-4f;
    // Sine and angle agree here to about 1e-12, and normalising so short a vector would be
    // unreliable. The negated test also sends NaN out this way.
    if (!(sine.length() >= kSmallAngle))
        return sine;

    const Vector axis = normalize(sine);
    Vector crossSum{};
    float dotSum = 0.0f;
    // The sine alone cannot tell 60 degrees from 120, as both give 0.866. The dot products settle
    // it: with unit axes their sum is 1 for the first and -1 for the second.
    for (int i = 0; i < 3; ++i) {
        const Vector a = from[i] - axis * dot(axis, from[i]);
        const Vector b = to[i] - axis * dot(axis, to[i]);
        crossSum += cross(a, b);
        dotSum += dot(a, b);
    }
    return axis * std::atan2(dot(axis, crossSum), dotSum);
}

/// Transforms are blended number by number: within one shutter interval an object turns too little for it to show.
template <typename T>
T atTime(const std::array<T, 2>& openAndClose, const VolumeShaderParams& params, float time)
{
    return params.motionBlur ? KUtils::lerp(openAndClose[0], openAndClose[1], time) : openAndClose[0];
}

} // namespace

VolumeShader::VolumeShader()
{
    releaseVolumeShaderInternal();
}

VolumeShader::~VolumeShader()
{
    releaseVolumeShaderInternal();
}

void VolumeShader::setGridSize(const CDRUtils::Vec3i& size)
{
    flags.set(VolumeFlag::GridSet);
    gridSize = {std::max(size.x, 0), std::max(size.y, 0), std::max(size.z, 0)};
    gridBox = {{}, gridSize.toVector()};
    CDRUtils::logMessage("VolumeShader::setGridSize: %d %d %d\n", gridSize.x, gridSize.y, gridSize.z);

    // Frees the old light cache before the new one is allocated, so that the two never exist
    // together.
    releasePrecomputedGrids();
    lightCache.reset(createGridLightCache());
}

void VolumeShader::setTransforms(const Transform& worldToGridAtOpen, const Transform& worldToGridAtClose,
                                 const Transform& gridTransformOfFrame)
{
    worldToGridTransforms = {worldToGridAtOpen, worldToGridAtClose};
    frameTransform = gridTransformOfFrame;
    for (int end : {0, 1}) {
        objectTransforms[end] = inverse(worldToGridTransforms[end]);
        gridScale[end] = meanAxisLength(worldToGridTransforms[end].m);
    }

    const auto& [open, close] = objectTransforms;
    const Vector rotation = rotationBetween(open.m, close.m);
    motionTranslation = close.offset - open.offset;
    // Column i is the rotation vector crossed with open axis i, a linear approximation of the
    // turn. With identity axes and 0.1 radians about z, the point (10, 0, 0) moves by (0, 1, 0),
    // plus the translation.
    motionRotation = {{cross(rotation, open.m[0]), cross(rotation, open.m[1]), cross(rotation, open.m[2])}};
}

void VolumeShader::setGizmoTransforms(const Transform& gizmoAtOpen, const Transform& gizmoAtClose)
{
    // Cofactors carry normals through uneven scaling without dividing by the determinant, but a
    // mirroring matrix would turn them inward. Scaling by (-1, 1, 1) gives cofactors (1, -1, -1),
    // which the sign corrects to (-1, 1, 1).
    const auto outwardNormals = [](const Matrix& m) { return cofactors(m) * (m.determinant() < 0.0f ? -1.0f : 1.0f); };
    gizmoNormalMatrix = {outwardNormals(gizmoAtOpen.m), outwardNormals(gizmoAtClose.m)};
    gizmoInverse = {inverse(gizmoAtOpen), inverse(gizmoAtClose)};
}

void VolumeShader::setChannelSource(CindraFrameData* frame, int slot, const GridChannelProxy<float>& channel)
{
    // Hold the new source before letting go of the old, which may be all that keeps the new one alive.
    const GridChannelProxy<float> source = channel.valid ? channel : GridChannelProxy<float>();
    CindraFrameData* const sourceFrame = source.valid && frame ? acquireFrameData(frame, false) : nullptr;

    channelSlots[slot].release();
    channelSlots[slot] = source;
    // The old frame is released last, once the slot no longer refers to its channel.
    if (CindraFrameData* const previous = std::exchange(channelFrames[slot], sourceFrame))
        releaseFrameData(previous);
}

void VolumeShader::releaseChannelSources()
{
    for (int slot = 0; slot < ChannelSlot::kCount; ++slot)
        setChannelSource(nullptr, slot, {});
}

void VolumeShader::releasePrecomputedGrids()
{
    lightCache.reset();
    transparentCells.clear();
    transparentBlocks.clear();
    motionBlurGrid.release();
    selfIllumMap.release();
    for (VectorArray& array : displacementArrays)
        array.clear();
    for (GridChannelProxy<float>& channel : displacedChannels)
        channel.release(); // The slots hold their own references while they show them.
}

void VolumeShader::releaseVolumeShaderInternal()
{
    // Must be read before the flags are reset below. It keeps the constructor and repeated
    // releases out of the log.
    if (flags.has(VolumeFlag::GridSet))
        CDRUtils::logMessage("VolumeShader::releaseVolumeShaderInternal\n");

    releasePrecomputedGrids();
    releaseChannelSources();

    flags = {VolumeFlag::LightCache, VolumeFlag::Jitter, VolumeFlag::MediumAttenuation};
    renderFlags = {RenderFlag::GeneratesGI, RenderFlag::ReceivesGI};
    params = {};
    renderElementIndex = -1;
    emissionRamp = diffuseRamp = nullptr;
    fireOpacityRamp = opacityRamp = nullptr;
    hostLinks = {};
    gridSize = {};
    channelMapping = {};
    gizmoTree = nullptr;
    lightCacheFailed = false;
    causticsMultiplier = 1.0f;
    velocityWanted = false;
    setTransforms(Transform::identity(), Transform::identity(), Transform::identity());
}

VolumeShader::ICdrGridLightCache* VolumeShader::createGridLightCache()
{
    return new (std::nothrow) CdrGridLightCacheBasic;
}

void VolumeShader::getTransforms(Transform& atOpen, Transform& atClose) const
{
    atOpen = objectTransforms[0];
    atClose = objectTransforms[1];
}

Transform VolumeShader::getWorldToGridTransform(float time) const
{
    return flags.has(VolumeFlag::IdentityTransforms) ? Transform::identity()
                                                     : atTime(worldToGridTransforms, params, time);
}

Transform VolumeShader::getObjectTransform(float time) const
{
    // The blend is not the exact inverse of the blended world-to-grid transform. If that scales by
    // 1 at open and 2 at close, the midpoints are 1.5 and 0.75, whose product is 1.125.
    return flags.has(VolumeFlag::IdentityTransforms) ? Transform::identity() : atTime(objectTransforms, params, time);
}

Transform VolumeShader::getGizmoInverse(float time) const
{
    return atTime(gizmoInverse, params, time);
}

float VolumeShader::getGridScale(float time) const
{
    return flags.has(VolumeFlag::IdentityTransforms) ? 1.0f : atTime(gridScale, params, time);
}
