#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/array.h"
#include "kutils/box.h"
#include "max/shader_progress.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"
#include "precompute/fire_light_props.h"
#include "volume/volume_flags.h"

#include <array>

class HostSimulator;
class INode;
class IVolumeShader3dsMax;
class LightKraelInstanceMax;
class Texmap;
class VolumeShader;
struct SimulatorRenderData;
enum class OptimizeResult : int32_t;

namespace KUtils {
class KraelContext;
}

/// When a node's shutter opens and closes.
struct MotionBlurSettings {
    bool on = false;
    TimeValue start = 0;
    TimeValue end = 0;
    bool velocityElement = false; ///< The render wants velocities, with or without motion blur.
};

/// The main plug-in's shutter for a node, which replaces the renderer's when it is set. Times are in ticks. The main
/// plug-in allocates it with the renderer's allocator, and the shader frees it.
struct CachedMotionBlur {
    int32_t on = 0;
    TimeValue start = 0;
    TimeValue end = 0;
};

/// What a volume shader knows of the 3ds Max scene. The main plug-in reads and writes the block by its layout, so
/// the fields keep their order.
struct VolumeShaderMaxData {
    static constexpr int kTextureSlotCount = 15;
    static constexpr TimeValue kNeverPrepared = kTimeNegInfinity;

    VolumeShader* volumeShader = nullptr;
    IVolumeShader3dsMax* shader = nullptr;
    INode* node = nullptr;
    SimulatorRenderData* renderData = nullptr;

    /// Null unless the main plug-in stands in for the renderer's settings.
    CDRUtils::HeapPtr<CachedMotionBlur> motionBlurOverride{};

    std::array<Texmap*, kTextureSlotCount> textures{};
    Matrix3 gridToWorld{}; ///< At shutter open.
    Matrix3 gridToObject{};
    TimeValue preparedTime = kNeverPrepared;

    CDRUtils::CdrArray<INode*> fireLightNodes{}; ///< For the main plug-in to take out of the scene after the render.
    CDRUtils::CdrArray<FireLightProps> fireLights{};

    /// Its window is made on the first progress report of a UI thread.
    ShaderProgress progress{};

    Texmap*& texture(TextureSlot slot) { return textures[size_t(slot)]; }
    Texmap* texture(TextureSlot slot) const { return textures[size_t(slot)]; }
};

/// How the main plug-in and render preparation drive a volume shader, whichever renderer it is for.
/// Unless noted, it runs on the thread that prepares the render. The main plug-in calls these by their place in the
/// table, so they keep their order.
class IVolumeShader3dsMax {
public:
    virtual ~IVolumeShader3dsMax() = default;

    virtual VolumeShader* getVolumeShader() = 0;
    virtual VolumeShaderMaxData& getData() = 0;
    virtual KUtils::Box getWorldBBox() const = 0;

    /// The passes of `VolumeShader`, run by the shader's own library. The main plug-in is to call the first after
    /// each preparation.
    virtual OptimizeResult optimizeVolumetrics(int threads) = 0;
    virtual bool calcMotionBlurGrid(int threads) = 0;

    /// Before a render: puts a helper light into the scene, if the simulator's fire is to light it.
    virtual void createFireLightNodes(HostSimulator& /*simulator*/) {}

    /// Once the shader is prepared for `t` and the helper has its descriptor: builds the self-illumination map and
    /// hands the fire's lights to the descriptor. False when the user has aborted.
    virtual bool setupFireLightCache(HostSimulator& /*simulator*/, TimeValue /*t*/) { return true; }

    /// The helper light has been deleted.
    virtual void clearFireLightObject() {}

    /// Tells the renderer where the volume is; both are object to world. The volume's own transforms must be set.
    virtual void setTransforms(bool /*bothEnds*/, const Matrix3& /*start*/, const Matrix3& /*end*/) {}

    /// Warns of settings that do not go with the renderer's, and switches off what cannot work, even when `quiet`.
    virtual void showRenderStartWarnings(HostSimulator& /*simulator*/, bool /*quiet*/) {}

    virtual void readNodeProperties(INode& /*node*/) {}

    /// `withRenderer` also binds the shader to the current renderer, and makes what each of its threads needs.
    virtual void prepareThreadData(bool /*withRenderer*/) {}

    /// Once the shader is prepared: makes the render instance under which an atmospheric volume is lit, for the
    /// current render. The shader shades under it, but the caller owns it and frees it once the render is over,
    /// through its virtual destructor; the shader forgets it at the next call and frees none.
    virtual LightKraelInstanceMax* createFireLightInstance() { return nullptr; }

    /// For render threads. True when the context's ray belongs to this shader's fire lights and is to pass through
    /// every atmospheric volume. Writes 1 to `ownShadow` when it belongs to them and is not, and leaves it otherwise;
    /// the main plug-in hands a 32-bit word for it.
    virtual bool isFireLightObject(const KUtils::KraelContext& /*context*/, int32_t* /*ownShadow*/) const
    {
        return false;
    }

    /// Whether motion blur is on, and the shutter of `node` for the frame at `t`. `preset`, unless null, replaces the
    /// renderer's settings, and then no velocity element is asked for.
    virtual bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                                           TimeValue& end, bool& velocityElement) = 0;

    /// Object to world.
    virtual Matrix3 getSimulatorTM(INode* node, TimeValue t) = 0;
};
