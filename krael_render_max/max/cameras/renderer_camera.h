#pragma once

#include "max/cameras/mesher_camera_dome.h"

#include <memory>
#include <optional>

struct CameraLensParams;
struct HostOceanMesher;

/// The values of the renderer's "camera_type" parameter.
enum class RendererCameraType : int32_t {
    None = 0,
    Spherical = 1,
    Cylindrical = 2,
    ParallelCylindrical = 3,
    SquareDome = 4,
    FishEye = 5,
    WarpedSpherical = 6,
    Orthographic = 7,
    Pinhole = 8,
    Panorama = 9,
    LargeDome = 10,
};

/// The camera for one of the renderer's projections. `orthographicWidth` is that of an orthographic viewport; without
/// it, a parallel projection is as wide as the field of view is at the focus distance.
///
/// An unknown type, or too little memory for its projection, gives the plain perspective camera. Null when there is no
/// memory for the camera itself, and for a parallel projection without a width.
std::unique_ptr<MesherCamera> createRendererCamera(RendererCameraType type, const MesherCameraParams& params,
                                                   const CameraLensParams& lens, std::optional<float> orthographicWidth,
                                                   const HostOceanMesher& mesher);

/// A dome at the position of `params` that sees all that lies below it, in an image of that size. It replaces the
/// cameras in whose own image the sea would come apart. Null when out of memory.
std::unique_ptr<MesherCamera> createDownwardDome(MesherCameraParams params, float width, float height,
                                                 MesherCameraKraelDome::Flip flip = {});

/// Null when out of memory.
template <class T, class... Args>
std::unique_ptr<T> tryCreate(Args&&... args)
{
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}
