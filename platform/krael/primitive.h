#pragma once

#include "krael/ray.h"
#include "krael/shadeable.h"
#include "kutils/box.h"

#include <cstdint>

namespace KUtils {

class GeometryGenerator;
class KraelShadeData;
class KraelShadeInstance;

/// What a shader may know of the point that it shades.
struct SurfaceInfo {
    GenericPrimitive* primitive = nullptr;
    Shadeable* shadeable = nullptr;
    KraelShadeInstance* shadeInstance = nullptr;
    KraelShadeData* shadeData = nullptr;
    uint32_t reservedWord = 0; ///< Left zero.
    void* extraData = nullptr;
    const void* object = nullptr; ///< What a ray that leaves the point starts on. Compared, never read.
    float distance = 0.0f;
    Vector point{};
    Vector normal{};
    Vector geometricNormal{};
    bool backFace = false; ///< The ray arrived at the inner side of the surface. Set by the renderer.
    bool inverted = false; ///< The object is inside out, so `backFace` means entering it.
    int32_t tableIndex = 0;
};

class Resource;

/// Where geometry is handed to the renderer. Not for use while rays are traced.
///
/// The first three operations are what generators call back while they are added or removed, in the order that the
/// renderer's table gives them; the renderer's own entry points follow.
class GeometryRegistry {
public:
    /// Lets go of what the registry holds of `resource` under `index`, before the resource takes its primitives back.
    virtual void forgetResource(int32_t index, Resource& resource) = 0;

    /// For generators. Adding makes `generator` the primitive's owner.
    virtual void addPrimitive(int32_t index, GenericPrimitive& primitive, GeometryGenerator& generator, int32_t id) = 0;
    virtual void removePrimitive(int32_t index, GenericPrimitive& primitive) = 0;

    /// A number that has not been given out in this render.
    virtual int32_t newNumber() = 0;

    /// Asks the generator for its primitives, or to take them back. The generator stays its owner's.
    virtual void addGenerator(int32_t index, GeometryGenerator& generator) = 0;
    virtual void removeGenerator(GeometryGenerator& generator) = 0;

protected:
    ~GeometryRegistry() = default;
};

/// The root of everything that the renderer keeps in its geometry.
///
/// The renderer calls every class of this chain through one table, whose order it fixes: declare nothing virtual
/// here or below without its place in that table.
class Resource {
public:
    virtual ~Resource() = default;

    /// 1 for an object that hands primitives to the registry, 0 for a primitive that only answers rays.
    virtual int32_t producesPrimitives() const { return 0; }

    /// How the renderer adds and removes the resource. `caller` is the renderer's, and not read here. Both answer 0,
    /// or what the object's own adding or removing answers.
    virtual int32_t addToRegistry(void* caller, int32_t index, GeometryRegistry& registry);
    virtual int32_t removeFromRegistry(void* caller, int32_t index, GeometryRegistry& registry);

    virtual int32_t reservedResourceQuery() const { return 0; } ///< Asked by nothing here.

    /// A point that the resource may name to the renderer; none of ours names one.
    virtual Vector anchorPoint() const { return {}; }
    virtual void getAnchorPoint(Vector& point) const { point = anchorPoint(); }

    GeometryGenerator* owner = nullptr; ///< Set by whoever registers the resource.
    void* residency = nullptr;          ///< Set when the resource must be entered before it is shaded.
};

/// A source of primitives, which also describes their hits. Unless overridden, every question goes to the owner.
class GeometryGenerator : public Resource {
public:
    virtual void getSurfaceInfo(const Ray& ray, SurfaceInfo& surface)
    {
        if (owner)
            owner->getSurfaceInfo(ray, surface);
    }
    virtual int32_t reservedSurfaceIndex() const { return -1; } ///< Asked by nothing here; no index.
    virtual Shadeable* getShadeable() { return owner ? owner->getShadeable() : nullptr; }
    virtual KraelShadeInstance* getShadeInstance() { return owner ? owner->getShadeInstance() : nullptr; }
    virtual KraelShadeData* getRenderInstance() { return owner ? owner->getRenderInstance() : nullptr; }
    /// Asked by nothing here; the generator answers it.
    virtual void* reservedGeneratorData() { return owner ? owner->reservedGeneratorData() : nullptr; }
    virtual void* getExtraData() { return owner ? owner->getExtraData() : nullptr; }
};

/// The answers of `GenericPrimitive::intersect`.
inline constexpr int kNoHit = 0;
inline constexpr int kSurfaceHit = 1;
inline constexpr int kVolumeHit = 2; ///< One of many samples inside a volume.

/// Something that rays can hit.
class GenericPrimitive : public GeometryGenerator {
public:
    /// Looks for the first hit in [ray.start, ray.limit()]. Called from all render threads at once.
    virtual int intersect(Ray& ray) = 0;
    virtual uint32_t getPrimitiveType() const { return 0; }

    int32_t id = -1; ///< Set by whoever registers the primitive.
};

/// One box for the whole shutter interval.
using StaticBox = Box;

/// A primitive that the renderer sorts into its hierarchy by bounds of type `Bounds`.
template <class Bounds>
class DynamicPrimitive : public GenericPrimitive {
public:
    virtual void getBBox(Bounds& bounds) const = 0;

    /// Whether `splitBBox` may be called: it gives the bounds on either side of a plane across `axis`.
    virtual bool isSplittable() const { return true; }
    virtual void splitBBox(int axis, float position, Bounds& left, Bounds& right) const = 0;

    /// A generator's answer to being added or removed: it hands the registry its primitives, or takes them back.
    virtual int32_t addPrimitives(GeometryRegistry&, int32_t /*index*/) { return 0; }
    virtual int32_t removePrimitives(GeometryRegistry&, int32_t /*index*/) { return 0; }

    int32_t addToRegistry(void*, int32_t index, GeometryRegistry& registry) override
    {
        return addPrimitives(registry, index);
    }
    int32_t removeFromRegistry(void* caller, int32_t index, GeometryRegistry& registry) override
    {
        Resource::removeFromRegistry(caller, index, registry);
        return removePrimitives(registry, index);
    }
};

inline int32_t Resource::addToRegistry(void*, int32_t, GeometryRegistry&)
{
    return 0;
}

inline int32_t Resource::removeFromRegistry(void*, int32_t index, GeometryRegistry& registry)
{
    registry.forgetResource(index, *this);
    return 0;
}

} // namespace KUtils
