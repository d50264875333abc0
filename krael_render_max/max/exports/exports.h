#pragma once

#include "maxsdk/color.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

#include <windows.h>

class FrameDataArray;
class HostSimulator;
class HostVolumeAtmospheric;
class INode;
class IVolumeShader3dsMax;
class RenderProgressHelper;
class ShadeContext;
class VolumeShader;
struct HostGlobals;
struct SimulatorRenderData;
struct UIThreadRegistry;

namespace CDRUtils {
class CdrString;
}
namespace KUtils {
class KRenderObject;
}

// What cindrafx_krael exports. The main plug-in binds these by name; nobody links against them.
//
// Set-up, creation, deletion and release are called one at a time, and never while a render runs.
extern "C" {

/// Comes first. The library keeps the pointers, and from now on shares the main plug-in's frames and UI threads.
void cdrKraelPassGlobals(HINSTANCE instance, HostGlobals* globals, FrameDataArray* frames, UIThreadRegistry* uiThreads);

/// Comes before any render.
void cdrKraelInitKraelSpecificGlobals();

/// Comes before the first Field3D or OpenVDB frame; see initCacheIO().
int cdrKraelInitCacheIO(int flags, const char* searchPaths, const char* suffix);

/// Comes last, once for each cdrKraelInitKraelSpecificGlobals().
void cdrKraelReleaseKraelSpecificGlobals();

/// Null before set-up and after release.
RenderProgressHelper* getKraelProgressHelper();

/// The shader of one simulator node, for the caller to delete through either of its parts. Null when out of memory.
IVolumeShader3dsMax* createVolumeShaderKraelMax(INode* node, SimulatorRenderData* renderData);
void deleteVolumeShaderKraelMax1(IVolumeShader3dsMax* shader);
void deleteVolumeShaderKraelMax2(VolumeShader* shader);

/// The simulator's one render object, made on the first call and kept in its render data. Null when out of memory.
KUtils::KRenderObject* createRenderSpecificData(HostSimulator* simulator);
void destroyRenderSpecificData(HostSimulator* simulator);

/// See shadeAtmosphericSegment().
bool atmosVolumeShadeKrael(HostVolumeAtmospheric* effect, ShadeContext& context, const Point3& p0, const Point3& p1,
                           Color& color, Color& alpha);

/// Whether motion blur is on. `start` and `end` get the node's shutter either way.
bool acquireMotionBlurSettingsKrael(TimeValue t, INode* node, TimeValue& start, TimeValue& end, bool& velocityElement);

/// Replaces `path` by the place where the current renderer finds that file.
void checkKraelAssetPath(CDRUtils::CdrString& path);

/// The node's object space to the current renderer's world space.
void getSimulatorTFormIncludingXFormKrael(INode* node, TimeValue t, Matrix3* transform);

/// These leave their output alone when the context is another renderer's.
void getKraelMotionBlurTime(ShadeContext* context, float& time);
void getKraelThreadIndex(ShadeContext* context, int& threadIndex);

/// Whether this machine renders as a server of a distributed render.
bool isKraelDRServer();

/// Gives the box tree the renderer's transparency levels, and warns when they are too few for the instances.
void setVolumeInstanceTreeMaxTransp(HostSimulator* simulator);

} // extern "C"
