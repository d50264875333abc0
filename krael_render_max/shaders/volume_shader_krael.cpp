/*
 * Manages what the volume needs around a render: its bounds, its light cache and a pool of BSDFs
 * for each thread; it also registers the volume as a primitive. `allocBSDFPools` has to run before
 * `newBSDF` can give anything. A BSDF has to go back on the thread that took it, because `poolOf`
 * picks the pool by the context's thread.
 */
#include "shaders/volume_shader_krael.h"

#include "shaders/grid_light_cache.h"
#include "shaders/ray_data.h"
#include "shaders/white_brdf.h"

#include <new>

using KUtils::Box;
using KUtils::KraelContext;
using KUtils::Transform;

VolumeShaderKrael::VolumeShaderKrael() = default;
VolumeShaderKrael::~VolumeShaderKrael() = default;

void VolumeShaderKrael::computeMotionBBox(bool bothEnds)
{
    const Box grid{{}, gridSize.toVector()};
    worldBox = transformBox(getObjectTransform(0.0f), grid);
    // Covers both ends, so a box from 0 to 10 that moves 5 along x becomes 0 to 15.
    if (bothEnds)
        worldBox += transformBox(getObjectTransform(1.0f), grid);
}

// Starts from the whole `worldBox` and ignores what the two boxes held. `position` is not clamped,
// so it has to lie within the box on that axis.
void VolumeShaderKrael::splitBBox(int axis, float position, Box& left, Box& right) const
{
    left = right = worldBox;
    left.pmax[axis] = right.pmin[axis] = position;
}

VolumeShader::ICdrGridLightCache* VolumeShaderKrael::createGridLightCache()
{
    // Gives null when memory runs out for the first kind, since this `new` does not throw.
    return core ? new (std::nothrow) CdrGridLightCacheKrael : VolumeShader::createGridLightCache();
}

void VolumeShaderKrael::releaseVolumeShader()
{
    // Comes before the release, as it still reads the grid's size and transform.
    shadeInstance.setTransforms(Transform::identity(), Transform::identity());
    releaseVolumeShaderInternal();
}

PluginInterface* VolumeShaderKrael::getInterface(InterfaceID interfaceId)
{
    if (interfaceId == BSDFInterface::kID && flags.has(VolumeFlag::Diffuse))
        return this;
    return Shadeable::getInterface(interfaceId);
}

bool VolumeShaderKrael::allocBSDFPools(int threadCount)
{
    clearBSDFPools();
    return bsdfPools_.setExactSize(threadCount);
}

void VolumeShaderKrael::clearBSDFPools()
{
    bsdfPools_.clear();
}

VolumeShaderKrael::BSDFPool* VolumeShaderKrael::poolOf(const KraelContext& context)
{
    const int thread = context.getThreadData().threadIndex;
    return thread >= 0 && thread < bsdfPools_.count() ? &bsdfPools_[thread] : nullptr;
}

KUtils::BSDFSampler* VolumeShaderKrael::newBSDF(const KraelContext& context)
{
    // No exception may reach the renderer, which need not share our compiler; it takes null for no BSDF.
    BSDFPool* pool = poolOf(context);
    MyWhiteBRDF2* bsdf = pool ? pool->tryTake() : nullptr;
    if (!bsdf)
        return nullptr;

    // A BSDF from the pool may have served another hit before, so these fields are set on each
    // use.
    bsdf->filter = context.surfaceColor;
    bsdf->scatterWithGI = params.noscatter == Scattering::RayTraced ? 1.0f : 0.0f;
    bsdf->medium = static_cast<KUtils::KraelMedium*>(hostLinks.medium);
    return bsdf;
}

void VolumeShaderKrael::deleteBSDF(const KraelContext& context, KUtils::BSDFSampler* bsdf)
{
    // The cast holds because `newBSDF` hands out no other type.
    if (BSDFPool* pool = poolOf(context); pool && bsdf)
        pool->giveBack(static_cast<MyWhiteBRDF2&>(*bsdf));
}

int32_t VolumeShaderKrael::KRGeomGenerator::addPrimitives(KUtils::GeometryRegistry& registry, int32_t index)
{
    registry.addPrimitive(index, shader_, *this, id);
    return 0;
}

int32_t VolumeShaderKrael::KRGeomGenerator::removePrimitives(KUtils::GeometryRegistry& registry, int32_t index)
{
    registry.removePrimitive(index, shader_);
    return 0;
}

void VolumeShaderKrael::KRGeomGenerator::splitBBox(int axis, float position, Box& left, Box& right) const
{
    shader_.splitBBox(axis, position, left, right);
}
