#pragma once

#include "max/cameras/mesher_camera.h"
#include "maxsdk/interval.h"

#include <memory>

class INode;
class Viewport;
struct HostOceanMesher;

struct OceanCameraSize {
    bool keepOutputSize;        ///< Otherwise the image is scaled to a width of 100 pixels.
    bool useRendererOutputSize; ///< The renderer's own output size may replace that of 3ds Max.
};

/// The camera through which a render at time `t` would look: that of `cameraNode` or, without one, of `viewport`, as
/// changed by the renderer's settings and the scene's stereoscopic helper. Main thread only.
///
/// Null when there is no camera, when its image has no pixels or no extent, and when out of memory.
std::unique_ptr<MesherCamera> createOceanCamera(INode* cameraNode, const Viewport* viewport, TimeValue t,
                                                const HostOceanMesher& mesher, OceanCameraSize size);
