#pragma once

#include "cdrutils/dynamic_library.h"
#include "max/exports/exports.h"

#include <string>

namespace MainPlugin {

/// A library that must be there, with all the exports asked of it. Throws std::runtime_error otherwise.
class RequiredLibrary {
public:
    explicit RequiredLibrary(const std::string& path);

protected:
    void* require(const char* name) const;

private:
    std::string path_;
    CDRUtils::DynamicLibrary library_;
};

/// The loaded cindrafx_krael library. Each member is the export of the same name.
class Bridge : RequiredLibrary {
public:
    using RequiredLibrary::RequiredLibrary;

#define CINDRA_BRIDGE_EXPORT(name) const decltype(&::name) name = reinterpret_cast<decltype(&::name)>(require(#name))
    CINDRA_BRIDGE_EXPORT(cdrKraelPassGlobals);
    CINDRA_BRIDGE_EXPORT(cdrKraelInitKraelSpecificGlobals);
    CINDRA_BRIDGE_EXPORT(cdrKraelInitCacheIO);
    CINDRA_BRIDGE_EXPORT(cdrKraelReleaseKraelSpecificGlobals);
    CINDRA_BRIDGE_EXPORT(getKraelProgressHelper);

    CINDRA_BRIDGE_EXPORT(createVolumeShaderKraelMax);
    CINDRA_BRIDGE_EXPORT(deleteVolumeShaderKraelMax1);
    CINDRA_BRIDGE_EXPORT(deleteVolumeShaderKraelMax2);
    CINDRA_BRIDGE_EXPORT(createRenderSpecificData);
    CINDRA_BRIDGE_EXPORT(destroyRenderSpecificData);
    CINDRA_BRIDGE_EXPORT(createFireLightsBaseKraelMax);
    CINDRA_BRIDGE_EXPORT(atmosVolumeShadeKrael);

    CINDRA_BRIDGE_EXPORT(createOceanCameraForKrael);

    CINDRA_BRIDGE_EXPORT(createParticleShaderKraelMax);
    CINDRA_BRIDGE_EXPORT(deleteParticleShaderKraelMax);
    CINDRA_BRIDGE_EXPORT(atmosParticleBuildPerFrameData);
    CINDRA_BRIDGE_EXPORT(acquireMotionBlurSettingsKrael);
    CINDRA_BRIDGE_EXPORT(checkKraelAssetPath);
    CINDRA_BRIDGE_EXPORT(getSimulatorTFormIncludingXFormKrael);
    CINDRA_BRIDGE_EXPORT(getKraelMotionBlurTime);
    CINDRA_BRIDGE_EXPORT(getKraelThreadIndex);
    CINDRA_BRIDGE_EXPORT(isKraelDRServer);
    CINDRA_BRIDGE_EXPORT(setVolumeInstanceTreeMaxTransp);

#undef CINDRA_BRIDGE_EXPORT
};

} // namespace MainPlugin
