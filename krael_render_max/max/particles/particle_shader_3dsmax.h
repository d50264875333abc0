#pragma once

#include "cdrutils/allocation.h"
#include "krael/render_object.h"
#include "max/volume_shader_3dsmax.h"
#include "shaders/particles/particle_settings.h"

#include <array>
#include <cstdint>
#include <memory>

class HostParticleShader;
class ICindraFXParticleRendData;
class ParticleShaderCommon;

namespace CDRUtils {
struct Job;
}
namespace KUtils {
class KRenderInstance;
class KRenderObject;
} // namespace KUtils

/// What a particle shader knows of the 3ds Max scene. The main plug-in reads and writes it through getData(), so the
/// fields up to `fireLightInstance` keep their order and widths.
struct ParticleShaderMaxData {
    INode* node = nullptr;
    void* hostData = nullptr;

    /// Set by the main plug-in to stand in for the renderer's settings; freed with the block.
    CDRUtils::HeapPtr<CachedMotionBlur> motionBlurOverride{};

    std::array<Texmap*, ParticleMap::kCount> maps{};
    TimeValue time = 0; ///< Of the latest preparation.

    // Maps are sampled in the fog's grid, in the liquid's, or else in the world.
    Matrix3 mapToWorld{};
    Matrix3 mapToObject{};
    Box3 mapBox{{}, {1.0f, 1.0f, 1.0f}};

    ShaderProgress progress{};
    HostParticleShader* host = nullptr;

    /// The instance under which the renderer lights the shader when it is an atmosphere.
    std::unique_ptr<KUtils::KRenderInstance> fireLightInstance{};

    // What follows is the bridge's own.

    CollectSettings collectSettings{};

    Texmap*& map(TextureSlot slot) { return maps[size_t(slot)]; }
    Texmap* map(TextureSlot slot) const { return size_t(slot) < maps.size() ? maps[size_t(slot)] : nullptr; }

    /// One job of a collection run over the host's current reader.
    void collectSystem(CDRUtils::Job& job, ParticleShaderCommon& common) const;
};

/// How the main plug-in and the per-frame build drive a particle shader, whichever renderer it is for.
/// All of it runs on the thread that prepares the render.
class IParticleShader3dsMax {
public:
    virtual ~IParticleShader3dsMax() = default;

    virtual VolumeShader* getVolumeShader() = 0;
    virtual ICindraFXParticleRendData* getParticleRendData() = 0;
    virtual ParticleShaderMaxData& getData() = 0;
    virtual ParticleShaderCommon& getParticleShaderCommon() = 0;

    /// For the main plug-in to call when a frame has been rendered.
    virtual void releaseFrameData() = 0;

    virtual void printToRenderLog(const char* /*text*/) {}
    virtual void readNodeProperties(INode& /*node*/) {}

    /// Whether progress and warnings may be shown while a frame is built. Also binds the shader to the current
    /// renderer.
    virtual void getRenderFlags(bool* showProgress, bool* showWarnings)
    {
        *showProgress = true;
        *showWarnings = true;
    }

    /// What the renderer is told that it lights when the shader is an atmosphere. The shader keeps it.
    virtual KUtils::KRenderInstance* createFireLightInstance() { return nullptr; }

    /// For rendering as geometry. Made on first use and kept in the host's object; null when out of memory.
    virtual KUtils::KRenderObject* getRenderObject() { return nullptr; }
    virtual void deleteRenderObject() {}

    /// Prepares and builds the frame of a shader that renders as geometry.
    virtual void buildFrame(TimeValue /*t*/) {}

    // Tell the renderer where the built particles are, or the fog.
    virtual void updateTransforms() {}
    virtual void computeBBox() {}

    /// The same as the volume shader's: whether motion blur is on, and the shutter of `node` for the frame at `t`.
    /// `preset`, unless null, replaces the renderer's settings, and then no velocity element is asked for.
    virtual bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                                           TimeValue& end, bool& velocityElement) = 0;

    /// Finds out how the camera's pixels grow with distance.
    virtual void checkCameraType() = 0;
};
