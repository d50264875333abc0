#pragma once

#include "export.h"
#include "maxsdk/color.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

#include <windows.h>

class FireLightsKraelMax;
class FrameDataArray;
class HostParticleShader;
class HostSimulator;
class HostVolumeAtmospheric;
class INode;
class IParticleShader3dsMax;
class IVolumeShader3dsMax;
class MesherCamera;
class RenderProgressHelper;
class ShadeContext;
class VolumeShaderKraelObjectMax;
class Viewport;
class VolumeShader;
struct HostGlobals;
struct HostOceanMesher;
struct SimulatorRenderData;
struct UIThreadRegistry;

namespace CDRUtils {
class CdrString;
}

#ifdef cindrafx_krael_EXPORTS
#define BRIDGE_API CINDRA_EXPORT
#else
#define BRIDGE_API
#endif

// What cindrafx_krael exports. The main plug-in binds these by name; nobody links against them.
//
// Set-up, creation, deletion and release are called one at a time, and never while a render runs.
extern "C" {

/// Comes first. The library keeps the pointers, and from now on shares the main plug-in's frames and UI threads.
BRIDGE_API void cdrKraelPassGlobals(HINSTANCE instance, HostGlobals* globals, FrameDataArray* frames,
                                    UIThreadRegistry* uiThreads);

/// Comes before any render.
BRIDGE_API void cdrKraelInitKraelSpecificGlobals();

/// Comes before the first Field3D or OpenVDB frame; see initCacheIO().
BRIDGE_API int cdrKraelInitCacheIO(int flags, const char* searchPaths, const char* suffix);

/// Comes last, once for each cdrKraelInitKraelSpecificGlobals().
BRIDGE_API void cdrKraelReleaseKraelSpecificGlobals();

/// Null before set-up and after release.
BRIDGE_API RenderProgressHelper* getKraelProgressHelper();

/// The shader of one simulator node, for the caller to delete through either of its parts. Null when out of memory.
BRIDGE_API IVolumeShader3dsMax* createVolumeShaderKraelMax(INode* node, SimulatorRenderData* renderData);
BRIDGE_API void deleteVolumeShaderKraelMax1(IVolumeShader3dsMax* shader);
BRIDGE_API void deleteVolumeShaderKraelMax2(VolumeShader* shader);

/// The simulator's one render object, made on the first call and kept in its render data. Null when out of memory.
BRIDGE_API VolumeShaderKraelObjectMax* createRenderSpecificData(HostSimulator* simulator);
BRIDGE_API void destroyRenderSpecificData(HostSimulator* simulator);

/// The descriptor for the helper light of `shader`'s fire, for the caller to `DeleteThis`. Null when out of memory.
BRIDGE_API FireLightsKraelMax* createFireLightsBaseKraelMax(INode* lightNode, VolumeShader* shader);

/// See shadeAtmosphericSegment().
BRIDGE_API bool atmosVolumeShadeKrael(HostVolumeAtmospheric* effect, ShadeContext& context, const Point3& p0,
                                      const Point3& p1, Color& color, Color& alpha);

/// For the caller to delete; may be null. See createOceanCamera().
BRIDGE_API MesherCamera* createOceanCameraForKrael(INode* cameraNode, Viewport* viewport, TimeValue t,
                                                   HostOceanMesher* mesher, bool keepOutputSize,
                                                   bool useRendererOutputSize);

/// The shader of one particle shader node, for the caller to keep in `host` and to delete. Null when out of memory.
BRIDGE_API IParticleShader3dsMax* createParticleShaderKraelMax(INode* node, void* hostData, HostParticleShader* host);
BRIDGE_API void deleteParticleShaderKraelMax(IParticleShader3dsMax* shader);

/// Builds the frame of a particle shader that renders as an atmosphere; see buildPerFrameData().
BRIDGE_API void atmosParticleBuildPerFrameData(HostParticleShader* host, TimeValue t);

/// Whether motion blur is on. `start` and `end` get the node's shutter either way.
BRIDGE_API bool acquireMotionBlurSettingsKrael(TimeValue t, INode* node, TimeValue& start, TimeValue& end,
                                               bool& velocityElement);

/// Replaces `path` by the place where the current renderer finds that file.
BRIDGE_API void checkKraelAssetPath(CDRUtils::CdrString& path);

/// The node's object space to the current renderer's world space.
BRIDGE_API void getSimulatorTFormIncludingXFormKrael(INode* node, TimeValue t, Matrix3* transform);

/// These leave their output alone when the context is another renderer's.
BRIDGE_API void getKraelMotionBlurTime(ShadeContext* context, float& time);
BRIDGE_API void getKraelThreadIndex(ShadeContext* context, int& threadIndex);

/// Whether this machine renders as a server of a distributed render.
BRIDGE_API bool isKraelDRServer();

/// Gives the box tree the renderer's transparency levels, and warns when they are too few for the instances.
BRIDGE_API void setVolumeInstanceTreeMaxTransp(HostSimulator* simulator);

} // extern "C"
