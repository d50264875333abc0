/*
 * Creates the mesher camera for each projection of the renderer. CameraFactory makes a projection
 * model and, for those that need one, an approximator that finds pixels for points; wrap() joins
 * them into one camera and falls back to plain perspective if either could not be allocated.
 * Projections that are domes, or that would look backwards, become a dome that looks down instead.
 * The factory lives only for the length of one createRendererCamera() call.
 */
#include "max/cameras/renderer_camera.h"

#include "max/cameras/angles.h"
#include "max/cameras/camera_lens_params.h"
#include "max/cameras/cylindric_camera.h"
#include "max/cameras/fish_eye_camera.h"
#include "max/cameras/mesher_camera_default.h"
#include "max/cameras/mesher_camera_override.h"
#include "max/cameras/ortho_camera.h"
#include "max/cameras/pinhole_camera.h"
#include "max/cameras/spherical_cameras.h"
#include "max/main_plugin/host_ocean_mesher.h"

#include <algorithm>

namespace {

using CameraPtr = std::unique_ptr<MesherCamera>;
using ModelPtr = std::unique_ptr<KUtils::Camera>;

// The z axis, which points up in 3ds Max.
constexpr int kWorldUpAxis = 2;

// Only the two spheres are AllAround; for them the wrapped camera gets false as its last argument.
enum class Coverage { Limited, AllAround };

/// Builds the camera of each projection for one view.
class CameraFactory {
public:
    // Keeps a reference, so the params must outlive the factory.
    explicit CameraFactory(const MesherCameraParams& params) : params_(params) {}

    CameraPtr perspective() const { return tryCreate<MesherCameraDefault>(params_); }
    CameraPtr squareDome(float size) const { return createDownwardDome(params_, size, size); }

    CameraPtr spherical() const
    {
        // The rows follow from the horizontal field here, but from the vertical one in
        // warpedSpherical().
        return wrap(tryCreate<KUtils::SphereCamera>(width_, height_, fovH_, rowStep(fovH_)), Coverage::AllAround);
    }

    CameraPtr warpedSpherical() const
    {
        return wrap(tryCreate<KUtils::WarpedSphereCamera>(width_, height_, fovH_, rowStep(fovV_)),
                    tryCreate<MapToScreenApproximatorSphere>(params_, fovH_, fovV_), Coverage::AllAround);
    }

    CameraPtr cylindrical(bool parallel) const
    {
        // The renderer keeps the parallel cylinder's height in the setting that otherwise holds degrees.
        const float worldHeight = toDegrees(fovV_);
        // A failed allocation is not handled here: wrap() sees the null model and gives the
        // perspective camera.
        auto model = tryCreate<KUtils::CylindricCamera>();
        if (model)
            model->setParams(width_, height_, fovH_, fovV_, !parallel, parallel ? worldHeight : 0.0f);
        return wrap(std::move(model), tryCreate<MapToScreenApproximatorCylinder>(
                                          params_, fovH_, parallel ? worldHeight : fovV_, parallel));
    }

    CameraPtr fishEye() const
    {
        // The approximator covers half as much again as the model's field: 60 degrees become 90.
        constexpr float kWidening = 1.5f;
        auto model = tryCreate<KUtils::FishEyeCamera>();
        if (model)
            model->setParams(width_, height_, fovH_, fovV_, {.autoDistance = true, .curve = 1.0f});
        return wrap(std::move(model),
                    tryCreate<MapToScreenApproximatorSphere>(params_, kWidening * fovH_, kWidening * fovV_));
    }

    CameraPtr orthographic(float viewWidth) const
    {
        // The model divides by this width when it maps points, so 0, infinity and NaN are refused.
        if (!std::isnormal(viewWidth))
            return nullptr;
        // Pixels with an aspect above 1 are wider than high, so the view gets lower. 200 by 100
        // pixels over 400 units give a height of 200, or 100 at an aspect of 2.
        const float viewHeight = height_ / width_ * viewWidth / params_.usablePixelAspect();
        return wrap(tryCreate<KUtils::OrthoCamera>(width_, height_, viewWidth, viewHeight));
    }

    // The empty lens means no aperture and a zoom of 1, whatever the scene camera's own lens says.
    CameraPtr pinhole() const
    {
        auto model = tryCreate<KUtils::PinholeCamera>();
        if (model)
            model->setParams(width_, height_, fovH_, params_.usablePixelAspect(), {});
        return wrap(std::move(model));
    }

    CameraPtr panorama(float screenMargin) const
    {
        // Probed on the stack before it has a transform, because looksBackwards() relies on the
        // default direction.
        const KUtils::PanoramaCamera model(width_, height_, fovH_, fovV_);
        if (looksBackwards(model, screenMargin))
            return squareDome(KUtils::kAlmostPi / std::max(fovV_, fovH_) * std::max(width_, height_));
        return wrap(tryCreate<KUtils::PanoramaCamera>(model),
                    tryCreate<MapToScreenApproximatorSphere>(params_, fovH_, fovV_));
    }

private:
    /// The vertical step of the two spheres, in half turns per row.
    float rowStep(float fov) const
    {
        // The cap limits all rows together to a half turn, from pole to pole. At 200 by 100
        // pixels, a field of 1 radian gives 0.0025 per row, or 45 degrees in all, while a full
        // turn hits the cap and gives 0.01.
        return kInversePi / height_ * std::min(height_ / width_ * kHalfPi * fov, KUtils::kPi);
    }

    /// Probes the outermost rows that the mesher will use. `model` must still look along +Y.
    bool looksBackwards(const KUtils::Camera& model, float screenMargin) const
    {
        // Added in 64 bits, as two large sizes could overflow an int. 100 by 56 pixels give a
        // padding of 15, so a screen margin of 0.1 makes x run from -25 to 125.
        const float padding = float((int64_t(params_.width) + params_.height) / 10);
        const int64_t marginX = KUtils::saturatingCast(width_ * screenMargin + padding);
        const int64_t marginY = KUtils::saturatingCast(height_ * screenMargin + padding);
        KUtils::Camera::Ray ray;
        // Every column is tried, but only on the two rows furthest out. One ray with a negative y
        // is enough to reject the panorama.
        for (const int64_t y : {-marginY, params_.height + marginY})
            for (int64_t x = -marginX; x <= params_.width + marginX; ++x)
                if (model.getScreenRay(double(x), double(y), {}, ray) && ray.direction.y < 0.0f)
                    return true;
        return false;
    }

    /// For a model with an inverse of its own.
    CameraPtr wrap(ModelPtr model, Coverage coverage = Coverage::Limited) const
    {
        if (!model)
            return perspective();
        return tryCreate<MesherCameraKraelOverride>(params_, std::move(model), nullptr, coverage == Coverage::Limited);
    }

    CameraPtr wrap(ModelPtr model, MapToScreenApproximatorHandle approximator,
                   Coverage coverage = Coverage::Limited) const
    {
        // Without its approximator such a model could not map points to pixels, so both must
        // exist.
        if (!model || !approximator)
            return perspective();
        return tryCreate<MesherCameraKraelOverride>(params_, std::move(model), std::move(approximator),
                                                    coverage == Coverage::Limited);
    }

    // Declared before the members below, because they are initialised from it in order of
    // declaration.
    const MesherCameraParams& params_;
    const float width_ = float(params_.width);
    const float height_ = float(params_.height);
    const float fovH_ = params_.fovHorizontal;
    const float fovV_ = params_.fovVertical;
};

float widthInFocus(float fov, const CameraLensParams& lens)
{
    // The width of the view at the focus distance: 90 degrees at 100 units and zoom 1 gives 200.
    return std::tan(fov * 0.5f) * 2.0f * lens.focusDistance * lens.zoom;
}

} // namespace

CameraPtr createRendererCamera(RendererCameraType type, const MesherCameraParams& params, const CameraLensParams& lens,
                               std::optional<float> orthographicWidth, const HostOceanMesher& mesher)
{
    const CameraFactory factory(params);
    switch (type) {
    case RendererCameraType::Spherical:
        return factory.spherical();
    case RendererCameraType::Cylindrical:
        return factory.cylindrical(false);
    case RendererCameraType::ParallelCylindrical:
        return factory.cylindrical(true);
    case RendererCameraType::SquareDome:
        return factory.squareDome(float(params.width));
    case RendererCameraType::FishEye:
        return factory.fishEye();
    case RendererCameraType::WarpedSpherical:
        return factory.warpedSpherical();
    case RendererCameraType::Orthographic:
        // The width of a viewport wins; the one derived from the lens serves camera nodes and
        // perspective viewports.
        return factory.orthographic(orthographicWidth.value_or(widthInFocus(params.fovHorizontal, lens)));
    case RendererCameraType::Pinhole:
        return factory.pinhole();
    case RendererCameraType::Panorama:
        return factory.panorama(mesher.screenMargin);
    case RendererCameraType::LargeDome:
        // Sized by the height, not the width: an image 56 pixels high gives a dome of 168 by 168.
        return factory.squareDome(3.0f * float(params.height));
    // Takes None as well as numbers that the enumeration does not have.
    default:
        return factory.perspective();
    }
}

// The params are a copy, so the caller's view stays as it was. Only the position and settings such
// as the mesh transform survive; direction, fields of view and size are replaced.
CameraPtr createDownwardDome(MesherCameraParams params, float width, float height, MesherCameraKraelDome::Flip flip)
{
    KUtils::Vector forward, up, right;
    MesherCamera::axisViewBasis(kWorldUpAxis, forward, up, right);
    params.setTransform(params.position, forward, up, right);
    params.setFieldsOfView(KUtils::kAlmostPi, KUtils::kAlmostPi);
    params.setSize(width, height);
    return tryCreate<MesherCameraKraelDome>(params, flip);
}
