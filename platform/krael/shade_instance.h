#pragma once

#include "kutils/color.h"
#include "kutils/plugin_base.h"
#include "kutils/vector.h"

namespace KUtils {

class KraelContext;

/// Answers for the placement of a shaded object, through the three interfaces below.
class KraelShadeInstance : public PluginBase {};

/// The hit in the space that shading takes place in.
class DefaultKraelShadeInstance : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0xffff0001;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_DEFAULT_SHADE_INSTANCE"; }

    virtual Vector getHitPoint(const KraelContext& context) const = 0;
    virtual Vector getShadingNormal(const KraelContext& context) const = 0;
    virtual Color getContextColor(const KraelContext& context) const = 0;
    virtual Vector getGeometricNormal(const KraelContext& context) const = 0;
};

/// Conversions between the world and the object's own spaces. In "local" space the object fills the unit cube.
class ObjectShadeInstance : public PluginInterface {
public:
    static constexpr InterfaceID kID = 2006012001;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_OBJECT_SHADE_INSTANCE"; }

    virtual Vector getObjectPoint(const KraelContext& context) const = 0;
    virtual Vector worldToLocalVector(const KraelContext& context, const Vector& vector) const = 0;
    virtual Vector worldToLocalPoint(const KraelContext& context, const Vector& point) const = 0;
    virtual Vector localToWorldVector(const KraelContext& context, const Vector& vector) const = 0;
    virtual Vector localToWorldPoint(const KraelContext& context, const Vector& point) const = 0;

    /// How far the hit point moves in one frame, in world space.
    virtual Vector getHitVelocity(const KraelContext& context) const = 0;
    virtual Vector getWorldPoint(const KraelContext& context) const = 0;
};

/// The point at which a hit's textures are looked up.
class ReferencedSurface : public PluginInterface {
public:
    static constexpr InterfaceID kID = 2007052300;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_REFERENCED_SURFACE"; }

    virtual Vector getSurfacePoint(const KraelContext& context) const = 0;
};

} // namespace KUtils
