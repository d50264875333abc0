/*
 * Puts a volume into a test scene by being the scene object, the renderer's object and its
 * instance, and the shader all at once. Once added, it is found by the renderer through its
 * interface, which asks it for an instance and so has the tables for each thread set up before
 * shading. Rays then reach it by the primitive it registers or, for an atmospheric volume, by an
 * effect added on construction. Tests must set flags that the setup reads before they render. The
 * functions at the end give a matching ray and light.
 */
#pragma once

#include "krael/render_object.h"
#include "shaders/illuminator_krael.h"
#include "tests/support/render.h"
#include "tests/support/test_volume.h"

namespace TestSupport {

// Each mode but `Geometry` sets the volume flag of its name. `Geometry` is what is left with none
// of them.
enum class Mode { Atmospheric, Geometry, RayBending, Isosurface };

/// A volume in the scene, without a simulator or a cache. As made, it is white smoke with unit cells of which each
/// lets 90% of the light through, marched in steps of a tenth of a cell with every shortcut off.
class SceneVolume final : public Object,
                          public VolumeShaderKrael,
                          private KUtils::KRenderObject,
                          private KUtils::KRenderInstance {
public:
    using Object::operator new;
    using Object::operator delete;
    using VolumeShader::flags;
    using VolumeShaderKrael::core;

    /// The scene owns the result.
    static SceneVolume& add(Mode mode, int size = 16, const Field& field = constant(1.0f))
    {
        auto* volume = new SceneVolume(mode, size, field);
        volume->sceneNode = GetCOREInterface()->CreateObjectNode(volume);
        return *volume;
    }

    // Makes the channel at the present grid size, so the size must be set first.
    void fill(int slot, const Field& field) { setChannelSource(nullptr, slot, makeChannel(gridSize, field)); }

    void place(const KUtils::Transform& gridToWorld)
    {
        // The shader wants the way from the world to the grid, hence the inverses.
        setTransforms(inverse(gridToWorld), inverse(gridToWorld), KUtils::Transform::identity());
    }

    /// Calls `body` once, with the context of the job's camera ray.
    void withContext(const Krender::RenderJob& job, const std::function<void(KUtils::KraelContext&)>& body)
    {
        // The effect may run many times in a render, but only the first run reaches `body`.
        int calls = 0;
        Effect::add([&](KUtils::KraelContext& context, auto&&...) {
            if (calls++ == 0)
                body(context);
        });
        // Keeps the volume from registering its primitive in this render. It stays off afterwards.
        offersPrimitive = false;
        render(job);
        // Without a run of the effect, the checks inside `body` would be skipped unnoticed.
        EXPECT_GT(calls, 0);
    }

    INode* sceneNode = nullptr;
    bool offersPrimitive = true;

private:
    SceneVolume(Mode mode, int size, const Field& field)
    {
        // Replaces all flags, so it has to come before the mode's own flag is set.
        flags = VolumeFlag::Diffuse;
        flags.set(VolumeFlag::Atmospheric, mode == Mode::Atmospheric);
        flags.set(VolumeFlag::RayBending, mode == Mode::RayBending);
        flags.set(VolumeFlag::Isosurface, mode == Mode::Isosurface);
        renderFlags = {RenderFlag::GeneratesGI, RenderFlag::ReceivesGI};
        params.sampler = Sampler::Trilinear;
        params.rendstep = params.rendshadstep = 0.1f;
        params.skiptransp = params.stoptransp = 0.0f;
        // The logarithm of what a unit cell lets through, so that densities add up along a ray: 16
        // cells give exp(16 ln 0.9) = 0.9^16, about 0.185.
        params.smoketransp = std::log(0.9f);
        params.simpleColor = KUtils::kWhite;
        params.noscatter = Scattering::RayTraced;
        setGridSize({size, size, size});
        // An isosurface is found in the surface channel, so there the field describes a shape, not
        // the density of smoke.
        fill(mode == Mode::Isosurface ? ChannelSlot::Surface : ChannelSlot::Transparency, field);
        if (mode == Mode::Atmospheric)
            Effect::add([this](auto&&... arguments) { shadeAtmosphere(arguments...); });
    }

    void shadeAtmosphere(KUtils::KraelContext& context, const Point3& from, const Point3& to, Color& color,
                         Color& transparency)
    {
        IlluminatorKrael illuminator(context, true);
        illuminator.beginShading();
        VolumeShader* volume = this;
        KUtils::Color light = KUtils::kBlack;
        KUtils::Color alpha;
        // A shadow ray needs only the transparency, so it passes no place for light, and its color
        // stays black.
        shadeAtmosRay(nullptr, toVector(from), toVector(to),
                      illuminator.flags.has(ShadingFlag::ShadowRay) ? nullptr : &light, alpha, illuminator,
                      context.ray.time, &volume, 1);
        illuminator.endShading();
        color = toMaxColor(light);
        transparency = toMaxColor(alpha.complement());
    }

    void* GetInterface(uint32_t interfaceId) override
    {
        // The cast matters: the caller gets a bare `void*`, and with several base classes the
        // render object need not start where the volume does.
        return interfaceId == KUtils::kRenderObjectInterface ? static_cast<KRenderObject*>(this) : nullptr;
    }

    KRenderInstance* createRenderInstance(INode* placedBy, KUtils::KraelCore* renderer, int32_t number) override
    {
        // Sets `core` as well, which the lines below read for the number of threads.
        KRenderInstance::init(this, placedBy, core = renderer, number);
        for (RayDataTable& table : rayDataTables)
            table.allocate(core->settings->threadCount);
        allocBSDFPools(core->settings->threadCount);
        lightCache.reset(createGridLightCache());
        // The cache gets its memory only if the flag is already set when the renderer asks for the
        // instance.
        if (lightCache && flags.has(VolumeFlag::LightCache))
            lightCache->allocateGridLightCache(*this, gridSize);
        computeMotionBBox(false);
        return this;
    }

    // The instance is the volume itself, which the scene owns, so there is nothing to delete here.
    void deleteRenderInstance(KRenderInstance*) override {}
    void shadeAsSurface(KUtils::KraelContext& context) override { fullShade(context); }

    void registerPrimitive(KUtils::KraelCore*) override
    {
        // An atmospheric volume is shaded by its effect, so it offers no primitive.
        if (offersPrimitive && !flags.has(VolumeFlag::Atmospheric))
            core->getGeometryRegistry().addGenerator(0, generator);
    }
};

/// The transmittance of the default volume.
inline const float kSlab = std::pow(0.9f, 16.0f);

/// Straight down through the middle of the default volume.
inline Krender::RenderJob downwardRay()
{
    // Starts above the grid, which ends at 16, and crosses all 16 cells.
    return singleRay({8.0f, 8.0f, 40.0f}, {0.0f, 0.0f, -1.0f});
}

inline Krender::Light sunlight(const KUtils::Vector& direction)
{
    // Everything but the direction keeps its default.
    return {.direction = direction};
}

} // namespace TestSupport
