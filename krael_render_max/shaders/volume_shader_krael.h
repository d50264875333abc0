#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/array.h"
#include "krael/context.h"
#include "krael/primitive.h"
#include "krael/render_element.h"
#include "krael/shade_instance.h"
#include "kutils/pool.h"
#include "volume/volume_shader.h"

#include <array>

/// A volume as the renderer sees it: a primitive that rays hit, the shader of those hits, and a source of BSDFs.
///
/// A hit is a crossing of the isosurface or else the next visible sample of a march. The march is kept between the
/// renderer's calls, so a ray that goes on through the volume takes up where it stopped.
///
/// Render threads share everything but their own ray data and BSDF pools, and take no lock.
class VolumeShaderKrael : public KUtils::DynamicPrimitive<KUtils::StaticBox>,
                          public KUtils::Shadeable,
                          public VolumeShader,
                          public KUtils::BSDFInterface {
public:
    class IlluminatorKrael;
    class CdrGridLightCacheKrael;
    class MyWhiteBRDF;
    class MyWhiteBRDF2;
    struct RayData;
    using BSDFPool = KUtils::Pool<MyWhiteBRDF2>;

    static constexpr uint32_t kPrimitiveType = 0x4F5A2931;

    /// Hands the primitive to the renderer and describes its hits.
    class KRGeomGenerator final : public KUtils::DynamicPrimitive<KUtils::StaticBox> {
    public:
        explicit KRGeomGenerator(VolumeShaderKrael& shader) : shader_(shader) {}

        int32_t producesPrimitives() const override { return 1; }
        void getSurfaceInfo(const KUtils::Ray& ray, KUtils::SurfaceInfo& surface) override;
        KUtils::Shadeable* getShadeable() override { return &shader_; }
        KUtils::KraelShadeInstance* getShadeInstance() override { return &shader_.shadeInstance; }
        KUtils::KraelShadeData* getRenderInstance() override { return shader_.shadeData; }
        void* reservedGeneratorData() override { return nullptr; }
        void* getExtraData() override { return extraData; }

        int intersect(KUtils::Ray&) override { return KUtils::kNoHit; }
        void getBBox(KUtils::Box& bounds) const override { shader_.getBBox(bounds); }
        void splitBBox(int axis, float position, KUtils::Box& left, KUtils::Box& right) const override;

        /// Hands the registry the shader as the generator's one primitive, under `id`, or takes it back.
        int32_t addPrimitives(KUtils::GeometryRegistry& registry, int32_t index) override;
        int32_t removePrimitives(KUtils::GeometryRegistry& registry, int32_t index) override;

        void* extraData = nullptr; ///< The render instance sets this and `id` before it registers the generator.

    private:
        VolumeShaderKrael& shader_;
    };

    /// Answers the renderer's questions about the volume's placement and motion.
    class ShadeInst final : public KUtils::KraelShadeInstance,
                            public KUtils::DefaultKraelShadeInstance,
                            public KUtils::ObjectShadeInstance,
                            public KUtils::ReferencedSurface {
    public:
        /// Each at shutter open and at shutter close. In local space the grid fills the unit cube.
        struct Transforms {
            using Pair = std::array<KUtils::Transform, 2>;

            Pair objectToWorld, worldToObject;
            Pair localToWorld, worldToLocal;
        };

        explicit ShadeInst(const VolumeShaderKrael& shader);

        /// Takes the node's transforms, and the grid's from the volume. A singular one gets zero for its inverse.
        void setTransforms(const KUtils::Transform& atOpen, const KUtils::Transform& atClose);

        PluginInterface* getInterface(InterfaceID id) override;
        PluginBase* getOwner() override { return this; }

        KUtils::Vector getHitPoint(const KUtils::KraelContext& context) const override;
        KUtils::Vector getShadingNormal(const KUtils::KraelContext& context) const override;
        KUtils::Color getContextColor(const KUtils::KraelContext& context) const override;
        KUtils::Vector getGeometricNormal(const KUtils::KraelContext& context) const override;

        KUtils::Vector getObjectPoint(const KUtils::KraelContext& context) const override;
        KUtils::Vector worldToLocalVector(const KUtils::KraelContext&, const KUtils::Vector& vector) const override;
        KUtils::Vector worldToLocalPoint(const KUtils::KraelContext&, const KUtils::Vector& point) const override;
        KUtils::Vector localToWorldVector(const KUtils::KraelContext&, const KUtils::Vector& vector) const override;
        KUtils::Vector localToWorldPoint(const KUtils::KraelContext&, const KUtils::Vector& point) const override;
        KUtils::Vector getHitVelocity(const KUtils::KraelContext& context) const override;
        KUtils::Vector getWorldPoint(const KUtils::KraelContext& context) const override;

        /// The hit, moved "bias" cells under the surface.
        KUtils::Vector getSurfacePoint(const KUtils::KraelContext& context) const override;

        Transforms transforms;

    private:
        const VolumeShaderKrael& shader_;
    };

    /// The marches under way: for each render thread, one for each ray level.
    ///
    /// A march that is being advanced is taken out of the table, because lighting it traces further rays, which may
    /// want the same place.
    class RayDataTable {
    public:
        using Record = CDRUtils::HeapPtr<RayData>;

        RayDataTable();
        ~RayDataTable();

        /// Drops everything and makes an empty list for each thread. Without memory the table stays empty; rays
        /// then miss the volume.
        bool allocate(int threadCount);
        void clear();
        int threadCount() const { return lists_.count(); }

        /// Makes sure that no ray of the next frame is mistaken for one of the last.
        void forgetRays();

        /// What is stored for the context's ray, or null. A context whose ray id is 0 matches any ray of its level.
        RayData* fetchRayData(const KUtils::KraelContext& context) const;

        /// Takes out the record at the context's place, whichever ray it served, or makes one. Null without memory.
        Record takeRayData(const KUtils::KraelContext& context);

        /// Puts a taken record back: as that of the context's ray, or with `remember` off only for reuse.
        void storeRayData(const KUtils::KraelContext& context, Record record, bool remember = true);

    private:
        struct Slot {
            Record record;
            uint32_t rayId = 0;
            bool remembered = false;
        };
        using RayDataList = CDRUtils::CdrArray<Slot>;

        RayDataList* listOf(const KUtils::KraelContext& context) const;
        Slot* slotOf(const KUtils::KraelContext& context) const;

        mutable CDRUtils::CdrArray<RayDataList> lists_;
    };

    VolumeShaderKrael();
    ~VolumeShaderKrael() override;

    // ---- Between renders and frames ----

    /// Sets `worldBox` to the grid's box at shutter open and, with `bothEnds`, at shutter close as well.
    void computeMotionBBox(bool bothEnds);

    /// Replaces the BSDF pools with an empty one for each thread. Without memory there are none, and no BSDFs.
    bool allocBSDFPools(int threadCount);
    void clearBSDFPools();

    /// One that also serves render elements when there is a `core`.
    ICdrGridLightCache* createGridLightCache() override;
    void releaseVolumeShader() override;

    // ---- The primitive ----

    int intersect(KUtils::Ray& ray) override;
    uint32_t getPrimitiveType() const override { return kPrimitiveType; }
    void getBBox(KUtils::Box& bounds) const override { bounds = worldBox; }
    void splitBBox(int axis, float position, KUtils::Box& left, KUtils::Box& right) const override;

    // ---- Shading ----

    void shadeHit(KUtils::KraelContext& context) override;
    const char* getGeomClassName() const override { return "CindraFXGeom"; }

    /// Shades an isosurface hit with the node's material.
    virtual void shadeAsSurface(KUtils::KraelContext&) {}

    /// False makes every hit invisible.
    virtual bool acceptsShading(const KUtils::KraelContext&) const { return true; }

    /// Tells a context which render instance it is about to light or trace from.
    virtual void bindRenderInstance(KUtils::KraelContext*) {}

    /// The colour of a secondary ray from a point of this volume, times `weight`.
    KUtils::Color traceRay(KUtils::KraelContext& context, const KUtils::Vector& origin, const KUtils::Vector& direction,
                           const KUtils::Color& weight, KUtils::RayFlags traceFlags);

    /// The march that the context's ray is on, or null.
    RayData* fetchRayData(const KUtils::KraelContext& context) const;

    // ---- BSDFs, which only a volume with smoke offers ----

    PluginInterface* getInterface(InterfaceID interfaceId) override;
    PluginBase* getOwner() override { return this; }

    /// Throws KUtils::ExceptionMsg when the thread's pool cannot grow.
    KUtils::BSDFSampler* newBSDF(const KUtils::KraelContext& context) override;
    void deleteBSDF(const KUtils::KraelContext& context, KUtils::BSDFSampler* bsdf) override;

    // ---- Render elements ----

    /// The index of the last element of that type, or -1. The list may be null.
    static int findRenderElement(const KUtils::RenderElementList* list, KUtils::RenderElementType type);

    /// Hands emitted light to the elements of a renderer that assembles them from whole light paths.
    static void addRenderElementContribution(KUtils::KraelContext& context, const KUtils::Color& color);

    /// How contexts name this volume as the object that a ray starts on: for its hits, and for points lit inside it.
    const void* asHitObject() const { return static_cast<const GenericPrimitive*>(this); }
    const void* asLitVolume() const { return static_cast<const VolumeShader*>(this); }

    KRGeomGenerator generator{*this};
    ShadeInst shadeInstance{*this};
    KUtils::KraelShadeData* shadeData = nullptr; ///< Of the render instance that shows this shader.
    KUtils::KraelCore* core = nullptr;
    std::array<RayDataTable, KUtils::kRayTableCount> rayDataTables; ///< By the context's `tableIndex`.
    KUtils::Box worldBox = KUtils::Box::empty();

private:
    /// Whether a ray starts above "surflevel", whatever the cutter makes of that.
    enum class StartState { InLiquid, OutsideLiquid, LeftToSearch, Unknown };

    // Each of these answers whether the ray has a hit (intersection.cpp, isosurface_hit.cpp, isosurface_cutter.cpp).
    bool intersectVolume(KUtils::Ray& ray, RayDataTable& table);
    bool startMarch(KUtils::Ray& ray, RayDataTable& table);
    bool resumeMarch(const KUtils::Ray& ray, RayData& data);
    bool startIsosurface(KUtils::Ray& ray, RayDataTable& table);
    bool findNextCrossing(const KUtils::Ray& ray, RayData& data, StartState start) const;
    bool searchIsosurface(RayData& data, float from, float to, bool* startsInside) const;
    bool processIsosurfaceCutter(RayData& data, const KUtils::Ray& ray, bool crossingFound, bool startsInside) const;

    bool isVisibleTo(const KUtils::KraelContext& context) const;
    bool isLiquidAt(const KUtils::Vector& gridPoint, float time) const;
    bool isKeptByCutter(const KUtils::Vector& gizmoPoint, float time) const;

    // Shading (shade_hit.cpp).
    KUtils::Vector getHitNormal(const KUtils::Ray& ray) const;
    KUtils::Color shadeSample(KUtils::KraelContext& context);
    KUtils::Color traceBentRay(KUtils::KraelContext& context, const KUtils::Color& weight) const;

    BSDFPool* poolOf(const KUtils::KraelContext& context);

    CDRUtils::CdrArray<BSDFPool> bsdfPools_;
};
