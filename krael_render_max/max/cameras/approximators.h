#pragma once

#include "cdrutils/vec.h"
#include "max/cameras/mesher_camera_params.h"

#include <memory>

/// Gives every direction a pixel, for the projections that have no inverse or only one for what lies in front. It is
/// no inverse either: it is close to the camera near the image, and stays defined all around.
class MapToScreenApproximator {
public:
    virtual ~MapToScreenApproximator() = default;

    /// `direction` is in world space, from the camera's position, and of any length.
    virtual CDRUtils::Vec2f mapToScreen(const KUtils::Vector& direction) const = 0;

protected:
    /// Takes the image size and the world axes from `view`.
    MapToScreenApproximator(const MesherCameraParams& view, float fovHorizontal, float fovVertical);

    int32_t width_;
    int32_t height_;
    float fovHorizontal_;
    float fovVertical_;
    KUtils::Matrix basisInverse_; ///< Splits a direction into its shares of right, up and forward.
};

using MapToScreenApproximatorHandle = std::unique_ptr<const MapToScreenApproximator>;

/// x follows the angle around the up axis. y follows the tangent of the elevation, whatever `fovVertical` is; with
/// `linearHeight` it follows the upward share of the unit direction, and `fovVertical` is the view's height.
class MapToScreenApproximatorCylinder final : public MapToScreenApproximator {
public:
    MapToScreenApproximatorCylinder(const MesherCameraParams& view, float fovHorizontal, float fovVertical,
                                    bool linearHeight)
        : MapToScreenApproximator(view, fovHorizontal, fovVertical), linearHeight_(linearHeight)
    {}

    CDRUtils::Vec2f mapToScreen(const KUtils::Vector& direction) const override;

private:
    bool linearHeight_;
};

/// The distance from the image centre follows the angle from the view. Straight back gives the centre.
class MapToScreenApproximatorSphere final : public MapToScreenApproximator {
public:
    MapToScreenApproximatorSphere(const MesherCameraParams& view, float fovHorizontal, float fovVertical)
        : MapToScreenApproximator(view, fovHorizontal, fovVertical)
    {}

    CDRUtils::Vec2f mapToScreen(const KUtils::Vector& direction) const override;
};
