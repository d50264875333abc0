#pragma once

#include "krael/render_object.h"
#include "kutils/critical_section.h"
#include "kutils/flags.h"
#include "max/render_frame.h"
#include "max/render_warnings.h"

#include <cstdint>

class HostSimulator;
class VolumeShaderKraelMax;

/// The warnings about instanced nodes that a render object has shown, each only once.
enum class InstancingWarning : uint32_t {
    FireLights = 0x1,   ///< RenderWarning::InstancedFireLights
    LightCache = 0x2,   ///< RenderWarning::InstancedLightCache
    Optimization = 0x4, ///< RenderWarning::InstancedOptimization
};

/// A simulator as the renderer's host sees it: the source of a render instance for each of its nodes and their copies.
/// Its operations are final rather than the class, so that the table's length can be read from the class itself.
class VolumeShaderKraelObjectMax : public KUtils::KRenderObject {
public:
    explicit VolumeShaderKraelObjectMax(HostSimulator& simulator) : simulator(&simulator) {}

    int init(INode* node, KUtils::KraelCore* core) final;

    /// An instancer's copy gets a new, prepared shader, which joins the simulator's list. A plain node gets the shader
    /// that the main plug-in made for it, and only when it renders as geometry.
    KUtils::KRenderInstance* createRenderInstance(INode* node, KUtils::KraelCore* core, int32_t renderId) final;

    /// Instances belong to their shaders.
    void deleteRenderInstance(KUtils::KRenderInstance*) final {}

    // The base's, and the watch over memory, which only these calls of every render can begin and end.
    void renderBegin(TimeValue t, KUtils::KraelCore* core) final;
    void renderEnd(KUtils::KraelCore* core) final;

private:
    KUtils::KRenderInstance* bindInstance(VolumeShaderKraelMax& shader, INode* node, KUtils::KraelCore* core,
                                          int32_t renderId);
    VolumeShaderKraelMax* appendShader(INode* node);
    bool prepareCopy(VolumeShaderKraelMax& shader);
    void showInstancingWarnings(VolumeShaderKraelMax& shader);
    void warnOnce(InstancingWarning warning, RenderWarning id, const char* text);

public:
    // The fields that follow the base, in the order and widths that render objects built elsewhere have.

    HostSimulator* const simulator;
    KUtils::Flags<InstancingWarning> shownWarnings; ///< Guarded by `copyLock`.
    KUtils::CriticalSection copyLock;               ///< Guards the simulator's shader list and its preparation.

    // The bridge's own, after the fields that others know.

    /// The notes on this render's loads of the simulator's frame, which the simulator has no room for.
    RenderFrameNotes frameNotes;
};
