/*
 * Passes an ocean camera across the C interface: no mesher means no camera, and release() hands
 * ownership to the caller.
 */
#include "max/cameras/ocean_camera.h"
#include "max/exports/exports.h"

MesherCamera* createOceanCameraForKrael(INode* cameraNode, Viewport* viewport, TimeValue t, HostOceanMesher* mesher,
                                        bool keepOutputSize, bool useRendererOutputSize)
{
    if (!mesher)
        return nullptr;
    return createOceanCamera(cameraNode, viewport, t, *mesher, {keepOutputSize, useRendererOutputSize}).release();
}
