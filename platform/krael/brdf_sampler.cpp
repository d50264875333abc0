// The operations of the scattering bases that need the renderer.

#include "kutils/brdf_sampler.h"

#include "krael/context.h"
#include "krael/random.h"

namespace KUtils {

AColor BRDFSampler::contextColor(const KraelContext& context)
{
    return {context.surfaceColor, 1.0f};
}

// Adds to `result.color`, so light already there stays, but replaces the transparencies and alpha.
// A zero `withDiffuse` leaves only the specular child.
void BRDFSampler::traceForward(KraelContext& context, int32_t withDiffuse)
{
    for (const ScatterKind kind : {ScatterKind::Specular, ScatterKind::Diffuse}) {
        KraelContext* spawned =
            kind == ScatterKind::Specular || withDiffuse != 0 ? spawnContext(context, kind) : nullptr;
        if (!spawned)
            continue;
        const ScopedContext child(*spawned);
        // The number comes from the child's sequence, not this context's. With a weight of zero or
        // less, the child is released untraced.
        const float weight = sampleDirection(context, *child, child->nextRandom());
        if (weight > 0.0f)
            context.result.color += passColor(context, child->trace()) * weight;
    }
    context.result.transparency = context.result.alphaTransparency = transparency(context);
    context.result.alpha = complementColor(context);
}

float BRDFSampler::getDMCParam(const KraelContext& context, int dimension)
{
    // Complementing maps dimension 0 to 0xFFFFFFFF and 1 to 0xFFFFFFFE, away from the 0 that
    // `nextRandom` uses. The draw count does not advance.
    return randomAt(context.sample, ~static_cast<uint32_t>(dimension));
}

void BSDFSampler::traceBSDFForward(KraelContext& context, int32_t withDiffuse)
{
    if (BRDFSampler* brdf = getBRDFSampler(false))
        brdf->traceForward(context, withDiffuse);
}

Color BSDFSampler::getBSDFTransparency(const KraelContext& context)
{
    BRDFSampler* brdf = getBRDFSampler(false);
    // Without a BRDF the hit lets everything through, and `traceBSDFForward` leaves the result
    // untouched.
    return brdf ? brdf->transparency(context) : kWhite;
}

} // namespace KUtils
