#pragma once

#include "kutils/color.h"
#include "kutils/flags.h"
#include "kutils/vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace KUtils {

class KraelContext;
class KraelMedium;

/// The parts of a BRDF that one evaluation asks for.
enum class BRDFComponent : uint32_t {
    Diffuse = 0x1,
    Specular = 0x2,
};

/// The rays that the renderer may ask a BRDF to spawn.
enum class ScatterKind {
    Specular = 1,
    Diffuse = 2,
};

/// How a shading point answers light. Operations marked "Renderer's" are implemented by the renderer core.
///
/// The renderer calls these through its own table, so every operation keeps its place, and the ones this library
/// neither calls nor overrides keep the renderer's defaults. The object is as large as the renderer's own, which
/// keeps its state after the table.
class BRDFSampler {
public:
    virtual ~BRDFSampler() = default;

    /// The diffuse colour times `weight`. Leaves in `weight` the share that passes on to layers below.
    virtual Color diffuseResponse(Color& weight) = 0;

    /// Renderer's. A colour with alpha that the renderer keeps in the context.
    virtual AColor contextColor(const KraelContext& context);

    /// As `diffuseResponse`, for all the light that the BRDF can reflect.
    virtual Color lightResponse(Color& weight) = 0;

    /// The light reflected along the context's ray from one light sample. Both light colours come back reduced to
    /// what passes on to layers below. `softening` is the sample's probability density, 1e18 for a point light.
    virtual Color eval(const KraelContext& context, const Vector& lightDirection, Color& shadowedLight,
                       Color& unshadowedLight, float softening, Flags<BRDFComponent> components) = 0;

    /// Scales what `eval` has gathered from the current light, once its number of samples is known.
    virtual void scaleResult(float /*weight*/) {}

    /// Called by each light after its last sample.
    virtual void lightEvaluated(bool /*matte*/) {}

    /// How many samples the BRDF would like from a light, relative to an ordinary surface.
    virtual int lightSampleFactor() const { return 1; }

    /// Renderer's. Traces the BRDF's secondary rays and stores the result in the context.
    virtual void traceForward(KraelContext& context, int32_t withDiffuse);

    /// Of the renderer's interface; this library neither calls nor overrides it.
    virtual int reservedQuery1() { return 0; }

    virtual Color transparency(const KraelContext&) { return blackColor(); }

    /// Filters the light that a secondary ray brought back.
    virtual Color passColor(const KraelContext&, const Color& color) { return color; }

    /// The opacity: the complement of `transparency`.
    virtual Color complementColor(const KraelContext& context)
    {
        const Color clear = transparency(context);
        return {std::max(1.0f - clear.r, 0.0f), std::max(1.0f - clear.g, 0.0f), std::max(1.0f - clear.b, 0.0f)};
    }

    /// A context for secondary rays of this kind, which the caller releases; null when the BRDF has no such rays.
    virtual KraelContext* spawnContext(KraelContext&, ScatterKind) { return nullptr; }

    /// Aims the ray of `spawned` by a random number in [0, 1). Returns the sample's weight, 0 for no ray.
    virtual float sampleDirection(const KraelContext&, KraelContext& /*spawned*/, float /*random*/) { return 0.0f; }

    // Of the renderer's interface; this library neither calls nor overrides them.
    virtual int reservedQuery2() { return 0; }
    virtual int reservedQuery3() { return 0; }
    virtual int reservedQuery4() { return 0; }

    virtual Color emission(const KraelContext&) { return blackColor(); }

    virtual int clearIntPair(int& first, int& second)
    {
        first = second = 0;
        return 0;
    }

    /// Of the renderer's interface; this library neither calls nor overrides it.
    virtual int reservedQuery5() { return 0; }

    /// Renderer's. The random number in [0, 1) of one dimension of the context's current sample.
    static float getDMCParam(const KraelContext& context, int dimension);

    static Color blackColor() { return {0.0f, 0.0f, 0.0f}; }

private:
    static constexpr std::size_t kRendererStateBytes = 200;

    /// The renderer's; this library leaves it alone, and so does not initialise it either.
    alignas(8) std::byte rendererState_[kRendererStateBytes];
};

/// The two sides of a shading point. Operations marked "Renderer's" are implemented by the renderer core.
class BSDFSampler {
public:
    virtual ~BSDFSampler() = default;

    /// Null when that side does not scatter.
    virtual BRDFSampler* getBRDFSampler(bool backSide) = 0;

    /// Renderer's. Traces the secondary rays of both sides and stores the result in the context.
    virtual void traceBSDFForward(KraelContext& context, int32_t withDiffuse);

    /// Renderer's.
    virtual Color getBSDFTransparency(const KraelContext& context);

    /// The medium that fills the object, if any.
    virtual KraelMedium* getMedium() { return nullptr; }
};

} // namespace KUtils
