#pragma once

// What the renderer's 3ds Max plug-in, krender2016, exports.

#include "export.h"
#include "krael/core.h"
#include "maxsdk/class_id.h"

#ifdef krender2016_EXPORTS
#define KRENDER_API CINDRA_EXPORT
#else
#define KRENDER_API CINDRA_IMPORT
#endif

class INode;

namespace KUtils {

class ProgressCallback;

inline constexpr Class_ID kRendererClassId{0x73bab286, 0x77f8fd0c};
inline constexpr Class_ID kInteractiveRendererClassId{0x698a4b98, 0x4edd05f5};

/// Finds the files that a scene names.
class AssetManager {
public:
    /// Where the file is on this machine: `path` itself, or a text that lasts until the thread's next call.
    virtual const char* resolvePath(const char* path) = 0;

protected:
    ~AssetManager() = default;
};

/// The renderer at work; null between renders.
KRENDER_API KraelRenderer* getRenderGlobalContext();

/// The ticks at which the shutter opens and closes for `node`. False when the node has no interval of its own.
KRENDER_API bool getMoblurInterval(INode* node, const KraelCore& core, double& start, double& end);

/// Whether the geometry must be withdrawn at the end of the frame.
KRENDER_API bool needsClearGeometry(const KraelCore& core);

KRENDER_API bool isProductionIPR(const RenderSettings& settings);
KRENDER_API AssetManager& getKraelAssetManager();

// Found at run time, by the decorated names below.

/// Stays valid for as long as the module is loaded.
KRENDER_API ProgressCallback* getKraelProgressCallback();
KRENDER_API KraelRenderer* getRenderGlobalContext2();

inline constexpr char kHostModuleName[] = "krender2016.dlr";
inline constexpr char kGetKraelProgressCallbackName[] = "_ZN6KUtils24getKraelProgressCallbackEv";
inline constexpr char kGetRenderGlobalContext2Name[] = "_ZN6KUtils23getRenderGlobalContext2Ev";

} // namespace KUtils
