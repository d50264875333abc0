#pragma once

#include "cdrutils/array.h"
#include "kutils/box.h"
#include "max/shader_progress.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"
#include "precompute/fire_light_props.h"
#include "volume/volume_flags.h"

#include <array>
#include <optional>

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

/// What a volume shader knows of the 3ds Max scene.
struct VolumeShaderMaxData {
    static constexpr int kTextureSlotCount = 15;
    static constexpr TimeValue kNeverPrepared = kTimeNegInfinity;

    VolumeShader* volumeShader = nullptr;
    IVolumeShader3dsMax* shader = nullptr;
    INode* node = nullptr;
    SimulatorRenderData* renderData = nullptr;

    /// The main plug-in may set this to stand in for the renderer's settings.
    std::optional<MotionBlurSettings> motionBlurOverride{};

    std::array<Texmap*, kTextureSlotCount> textures{};
    Matrix3 gridToWorld{}; ///< At shutter open.
    Matrix3 gridToObject{};
    TimeValue preparedTime = kNeverPrepared;
    ShaderProgress progress{};

    CDRUtils::CdrArray<INode*> fireLightNodes{}; ///< For the main plug-in to take out of the scene after the render.
    CDRUtils::CdrArray<FireLightProps> fireLights{};

    Texmap*& texture(TextureSlot slot) { return textures[size_t(slot)]; }
    Texmap* texture(TextureSlot slot) const { return textures[size_t(slot)]; }
};

/// How the main plug-in and render preparation drive a volume shader, whichever renderer it is for.
/// Unless noted, it runs on the thread that prepares the render.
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

    /// Once the shader is prepared: makes the render instance under which an atmospheric volume is lit, and keeps it.
    virtual LightKraelInstanceMax* createFireLightInstance() { return nullptr; }

    /// For render threads. True when the context's ray belongs to this shader's fire lights and is to pass through
    /// every atmospheric volume. Sets `ownShadow` when it belongs to them and is not.
    virtual bool isFireLightObject(const KUtils::KraelContext& /*context*/, bool& /*ownShadow*/) const { return false; }

    /// Tells the renderer where the volume is; both are object to world. The volume's own transforms must be set.
    virtual void setTransforms(bool /*bothEnds*/, const Matrix3& /*start*/, const Matrix3& /*end*/) {}

    /// Warns of settings that do not go with the renderer's, and switches off what cannot work, even when `quiet`.
    virtual void showRenderStartWarnings(HostSimulator& /*simulator*/, bool /*quiet*/) {}

    virtual void readNodeProperties(INode& /*node*/) {}

    /// `withRenderer` also binds the shader to the current renderer, and makes what each of its threads needs.
    virtual void prepareThreadData(bool /*withRenderer*/) {}

    /// `preset`, unless null, replaces the renderer's settings.
    virtual MotionBlurSettings acquireMotionBlurSettings(TimeValue t, INode* node,
                                                         const MotionBlurSettings* preset) = 0;

    /// Object to world.
    virtual Matrix3 getSimulatorTM(INode* node, TimeValue t) = 0;
};
