#pragma once

#include "kutils/plugin_base.h"

namespace KUtils {

class BSDFSampler;
class KraelContext;

/// Gives hits their colour. Called from all render threads at once.
class Shadeable : public PluginBase {
public:
    /// Writes `context.result` for `context.hit`.
    virtual void shadeHit(KraelContext& context) = 0;
    /// An operation of the renderer's that nothing here calls or replaces.
    virtual void reservedOperation1() {}
    virtual const char* getGeomClassName() const { return ""; }

    /// An odd answer promises that no light passes, so that a shadow ray may end without shading the hit. Only the
    /// lowest bit counts: callers test it alone, as the renderer does.
    virtual int isOpaque() const { return 0; }
};

/// Offered by shadeables that can describe their scattering to the renderer.
class BSDFInterface : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0x77770020;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_BSDF"; }

    /// The scattering at `context.hit`, or null. To be given back on the same thread.
    virtual BSDFSampler* newBSDF(const KraelContext& context) = 0;
    virtual void deleteBSDF(const KraelContext& context, BSDFSampler* bsdf) = 0;

    /// A query of the renderer's that nothing here calls or replaces.
    virtual int reservedQuery1() const { return 0; }
};

/// What fills a region of space and dims the rays that cross it, such as the tint of glass.
class KraelMedium {
public:
    /// Multiplies `context.mediumTransmittance` by what is left of the ray at `context.hit.point`.
    virtual void attenuate(KraelContext& context) const = 0;

protected:
    ~KraelMedium() = default;
};

} // namespace KUtils
