/*
 * Brings up the bridge library and an empty scene's volume effect, then adds cache-backed objects
 * to that scene. The bridge and this module each run their own copy of the shared code, so setup
 * and teardown are done once for each of them. After the constructor, createSimulator also
 * prepares the cache readers, and the settings for all volumes are read from the effect.
 */
#include "host/mainplugin/plugin.h"

#include "cache/readers/reader_libraries.h"
#include "cdrutils/frame_pattern.h"
#include "host/mainplugin/fire_light.h"
#include "host/mainplugin/particle_shader.h"
#include "host/mainplugin/volume_effect.h"
#include "max/bridge_globals.h"
#include "maxsdk/core.h"

namespace MainPlugin {

// This module's own copy of the shared code is set up, call for call, like the bridge's.

Plugin::Plugin(const PluginOptions& options)
    : bridge_(options.bridgePath.empty() ? "cindrafx_krael.dll" : options.bridgePath)
{
    globals_.paramLogger.logFilePath = options.parameterLogPath.c_str();
    uiThreads_.mainIds[0] = GetCurrentThreadId();
    GetCOREInterface()->SetNetworkRenderServer(!options.interactive);

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Both sides receive the addresses of the same three members, so they share one set of
    // globals, frames and thread ids. Each needs them before its own init call below.
    bridge_.cdrKraelPassGlobals(instance, &globals_, &frames_, &uiThreads_);
    passGlobals(instance, &globals_, &frames_, &uiThreads_);
    bridge_.cdrKraelInitKraelSpecificGlobals();
    initBridgeGlobals();
    registerFireLightClass(&bridge_);

    effect_ = new VolumeEffect(bridge_);
    GetCOREInterface()->AddAtmosphere(effect_);
}

Plugin::~Plugin()
{
    GetCOREInterface()->ResetScene();
    registerFireLightClass(nullptr);
    bridge_.cdrKraelReleaseKraelSpecificGlobals();
    releaseBridgeGlobals();
    // The members outlive this body, so the pointers stay valid until they are cleared here. As
    // the first member, bridge_ is destroyed last.
    passGlobals(nullptr, nullptr, nullptr, nullptr);
}

Simulator& Plugin::createSimulator(const std::string& name, const std::string& cachePattern)
{
    // The readers are large, so they are loaded only for a cache that needs one.
    const CDRUtils::CdrString extension = CDRUtils::getFileExtension(cachePattern.c_str());
    // A pattern ending in .vdb asks for the OpenVDB reader, while one ending in .ovr gives 0 and
    // so asks for neither.
    const int readers = extension == "vdb" ? CacheIO::kOpenVDBReader : extension == "f3d" ? CacheIO::kField3DReader : 0;
    bridge_.cdrKraelInitCacheIO(readers, nullptr, nullptr);
    initCacheIO(readers, nullptr, nullptr);

    auto* simulator = new Simulator(&bridge_, cachePattern);
    if (!simulator || !GetCOREInterface()->CreateObjectNode(simulator, ToMSTR(name.c_str()).data()))
        throw std::bad_alloc();
    return *simulator;
}

ParticleShader& Plugin::createParticleShader(const std::string& name, const std::string& cachePattern)
{
    auto* shader = new ParticleShader(bridge_, cachePattern);
    if (!shader || !GetCOREInterface()->CreateObjectNode(shader, ToMSTR(name.c_str()).data()))
        throw std::bad_alloc();
    return *shader;
}

Parameters& Plugin::renderSettings()
{
    return effect_->parameters();
}

} // namespace MainPlugin
