#pragma once

#include "krael/render_object.h"
#include "kutils/critical_section.h"
#include "max/render_warnings.h"

#include <cstdint>

class HostSimulator;
class VolumeShaderKraelMax;

/// A simulator as the renderer's host sees it: the source of a render instance for each of its nodes and their copies.
/// Its operations are final rather than the class, so that the table's length can be read from the class itself.
class VolumeShaderKraelObjectMax : public KUtils::KRenderObject {
public:
    explicit VolumeShaderKraelObjectMax(HostSimulator& simulator) : simulator_(simulator) {}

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
    void warnOnce(RenderWarning id, const char* text);

    HostSimulator& simulator_;
    KUtils::CriticalSection copyLock_; ///< Guards the simulator's shader list, its preparation and the next member.
    uint64_t shownWarnings_ = 0;       ///< A bit for each RenderWarning.
};
