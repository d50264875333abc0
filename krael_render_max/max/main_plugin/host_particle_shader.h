#pragma once

#include "cdrutils/array.h"
#include "kutils/flags.h"
#include "max/main_plugin/host_parameters.h"
#include "maxsdk/object.h"

class CindraFrameData;
class HostDisplacement;
class HostParticleSystem;
class HostSimulator;
class IParticleShader3dsMax;
class VolumeShader;

namespace KUtils {
class KRenderObject;
}

enum class ParticleShaderState : uint32_t {
    Disabled = 0x1, ///< Nothing is built for it as geometry.
};

/// A particle shader object of the main plug-in, as the bridge sees it.
class HostParticleShader {
public:
    /// The references of object() that keep the mesh trees alive.
    static constexpr int kCutterReference = 1;
    static constexpr int kGlassReference = 2;

    IParticleShader3dsMax* shader = nullptr;       ///< From createParticleShaderKraelMax().
    KUtils::KRenderObject* renderObject = nullptr; ///< Made and deleted by the shader.
    KUtils::Flags<ParticleShaderState> state;
    bool rendering = false; ///< Between the begin and the end of a render.

    HostParticleSystem* currentReader = nullptr; ///< The bridge's, while it collects that system.
    void* readerOwner = nullptr;                 ///< The main plug-in's, for HostParticleSystem::getCollectCount().
    /// Whether the particles follow the liquid's displaced surface. `displacement` may be kept while this is off.
    bool displaces = false;
    HostDisplacement* displacement = nullptr; ///< The liquid's surface, or null.
    CDRUtils::CdrArray<int> particleIndices;  ///< See HostParticleSystem::getCollectCount().

    virtual Object& object() = 0;
    virtual HostParameters& parameters() = 0;

    /// A new reader, for the caller to delete, of an entry of "part_systems". May be null.
    virtual HostParticleSystem* createReader(INode* system) = 0;

    /// The prepared shader of a liquid's node, or null. With it, `frame` gets a reference for the caller to release.
    virtual VolumeShader* getLiquid(INode& node, HostSimulator& simulator, TimeValue t, CindraFrameData*& frame) = 0;

protected:
    ~HostParticleShader() = default;
};
