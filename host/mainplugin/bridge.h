#pragma once

#include "cdrutils/dynamic_library.h"
#include "max/exports/exports.h"

#include <string>

namespace MainPlugin {

/// The loaded cindrafx_krael library. Each member is the export of the same name.
class Bridge {
public:
    /// Throws std::runtime_error when the library cannot be loaded or lacks an export.
    explicit Bridge(const std::string& path);

#define CINDRA_BRIDGE_EXPORT(name) decltype(&::name) name = bind<decltype(::name)>(#name)

private:
    struct Library : CDRUtils::DynamicLibrary {
        explicit Library(const std::string& path);
        void* require(const char* name) const;
    };

    template <class Function>
    Function* bind(const char* name) const
    {
        return reinterpret_cast<Function*>(library_.require(name));
    }

    Library library_;

public:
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
    CINDRA_BRIDGE_EXPORT(atmosVolumeShadeKrael);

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
