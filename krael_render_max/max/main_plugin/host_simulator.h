#pragma once

#include "cache/frame_loader.h"
#include "cdrutils/array.h"
#include "kutils/flags.h"
#include "max/main_plugin/host_parameters.h"
#include "max/main_plugin/simulator_cache_interface.h"
#include "max/main_plugin/simulator_render_params.h"
#include "maxsdk/object.h"

class IVolumeShader3dsMax;

namespace KUtils {
class KRenderObject;
}

/// The values of the "rendMode" parameter.
enum class RenderMode : int32_t {
    Atmospheric = 0,
    VolumetricGeometry = 1,
    HeatHaze = 2, ///< Volumetric geometry that bends the rays.
    Isosurface = 3,
    FirstMeshMode = 4, ///< The main plug-in renders these by itself, as meshes.
    LastMeshMode = 6,
};

/// The renderer traces the volume as a primitive.
constexpr bool isGeometryMode(RenderMode mode)
{
    return mode >= RenderMode::VolumetricGeometry && mode <= RenderMode::Isosurface;
}

constexpr bool isMeshMode(RenderMode mode)
{
    return mode >= RenderMode::FirstMeshMode && mode <= RenderMode::LastMeshMode;
}

/// The volume is marched and shaded through its ramps.
constexpr bool isVolumetricMode(RenderMode mode)
{
    return mode < RenderMode::Isosurface;
}

enum class SimulatorState : uint32_t {
    FrameChanged = 0x1,
    PreviewStale = 0x2,
    Previewing = 0x10, ///< The shader is being prepared for the viewport, not for the renderer.
};

/// The part of a simulator that belongs to the renderer in use.
struct SimulatorRenderData {
    KUtils::KRenderObject* renderObject = nullptr;     ///< From createRenderSpecificData().
    SimulatorCacheInterface* cacheInterface = nullptr; ///< Null for a simulator without a cache.
};

/// A fluid simulator of the main plug-in, as the bridge sees it.
class HostSimulator {
public:
    static constexpr uint32_t kInterfaceId = 0x4e3430ad;

    /// The reference of object() that keeps the render cutter's mesh tree alive.
    static constexpr int kCutterReference = 0;

    SimulatorRenderData* renderData = nullptr;
    CacheFrameLoader frameLoader;
    KUtils::Flags<SimulatorState> state;
    bool rendering = false; ///< Between the begin and the end of a render.

    /// One for each node, then one for each instance. The main plug-in deletes them all.
    CDRUtils::CdrArray<IVolumeShader3dsMax*> shaders;

    /// What render instances show where the renderer needs a mesh.
    Mesh* mesh = nullptr;

    virtual Object& object() = 0;
    virtual HostParameters& parameters() = 0;
    virtual SimulatorRenderParams& renderParams() = 0;

    /// The factor on the smoke's extinction for a frame, which may be null.
    virtual float getSmokeScale(const CindraFrameData* frame) = 0;

    /// The loader's current frame has been replaced or dropped.
    virtual void onFrameChanged() = 0;

    RenderMode renderMode() { return RenderMode(parameters().getInt("rendMode")); }

protected:
    ~HostSimulator() = default;
};
