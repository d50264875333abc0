#pragma once

#include "kutils/plugin_base.h"
#include "kutils/vector.h"

#include <array>

namespace KUtils {

class KraelContext;

/// What the renderer asks about the object under a hit. Render threads call it concurrently.
class KraelShadeData : public PluginBase {};

/// The identifiers that the renderer writes to its id channels.
///
/// The renderer calls these through its own table, so every operation keeps its place, and the ones this library
/// neither calls nor overrides keep the renderer's defaults.
class DefaultKraelShadeData : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0xFFFF0002;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_DEFAULT_SHADE_DATA"; }

    virtual int getRenderID(const KraelContext& context) const = 0;
    virtual int getMaterialID(const KraelContext& context) const = 0;

    /// The set that light selects know the object's emission by; negative for none.
    virtual int getLightSet(const KraelContext&) const { return 0; }

    // Operations of the renderer's interface that this library neither calls nor overrides.

    virtual int reservedIdQuery1() const { return 0; }
    virtual int reservedIdQuery2() const { return 1; }
    virtual int reservedIdQuery3() const { return 0; }

    /// The surface that a hit belongs to; one surface for the whole object unless overridden.
    virtual int getSurfaceID(const KraelContext& context) const { return getRenderID(context); }

    virtual int reservedIdQuery4() const { return 0; }
};

/// Shade data with the default identifiers built in.
class ShadeDataBase : public KraelShadeData, public DefaultKraelShadeData {
public:
    /// Two tangents and the normal.
    using Frame = std::array<Vector, 3>;

    PluginInterface* getInterface(InterfaceID id) override
    {
        return id == DefaultKraelShadeData::kID ? static_cast<DefaultKraelShadeData*>(this)
                                                : KraelShadeData::getInterface(id);
    }

    virtual Vector getTextureCoordinates(const KraelContext& context) const = 0;
    /// The change of the texture coordinates from one pixel to the next, along the image's x and y.
    virtual std::array<Vector, 2> getTextureDerivatives(const KraelContext& context) const = 0;
    virtual Frame getTextureFrame(const KraelContext& context) const = 0;
    virtual Vector getTextureNormal(const KraelContext& context) const = 0;

    // Operations of the renderer's interface that this library neither calls nor overrides, here and below.

    virtual int reservedShadeQuery1() const { return 0; }
    virtual int reservedShadeQuery2() const { return 0; }
    virtual int reservedShadeQuery3() const { return 0; }

    virtual int getShadeDataKind() const { return kGeneralKind; }

    /// Leaves `frame` alone unless the object has a shading frame of its own.
    virtual void getShadingFrame(const KraelContext&, Frame& /*frame*/) const {}

    virtual int reservedShadeQuery4() const { return 0; }

    // The default shade data's operation. The hosts' compiler keeps this override in that part's table only; GCC
    // repeats it in the first table too, and declaring it last keeps its numbers for the slots above the hosts'.
    PluginBase* getOwner() override { return this; }

private:
    static constexpr int kGeneralKind = 7;
};

/// The renderer's list of the lights that shine on one object.
class LightList;

class LightListInterface : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0x7792B1E4;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_LIGHT_LIST"; }

    virtual LightList* getLightList() = 0;
};

} // namespace KUtils
