#pragma once

#include "cdrutils/vec.h"
#include "kutils/transform.h"

namespace KUtils {

/// One of the renderer's projections between pixels and world space. Pixels run from the top left corner, with y
/// downwards. A new model sits at the origin and looks along +Y with +Z up. Once it is set up, any number of threads
/// may query it.
class Camera {
public:
    struct Ray {
        Vector origin{};
        Vector direction{};
    };

    /// Picks a point on the lens; both run from 0 to 1. `{}` is the centre.
    struct LensSample {
        float u, v;
    };

    virtual ~Camera() = default;

    /// False when the pixel has no ray; `ray` is then finite but meaningless.
    virtual bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const = 0;

    /// Always writes `pixel`, and answers whether the point is visible. A projection without a closed inverse
    /// answers (0, 0) and true; use a MapToScreenApproximator with it.
    virtual bool mapToScreen(const Vector& point, LensSample lens, CDRUtils::Vec2f& pixel) const;

    /// Looks from `position` at `target`. `upHint` must not lie along the view.
    void init(const Vector& position, const Vector& target, const Vector& upHint);

    /// Takes the axes as they are: they may be scaled or sheared.
    virtual void setTransform(const Vector& position, const Vector& forward, const Vector& up, const Vector& right);

    float getDepth(const Vector& point) const { return dot(point - position_, forward_); }

protected:
    Camera() = default;
    Camera(float width, float height) : width_(width), height_(height) {}

    Vector position_{};
    Vector right_{1.0f, 0.0f, 0.0f};
    Vector up_{0.0f, 0.0f, 1.0f};
    Vector forward_{0.0f, 1.0f, 0.0f};
    float width_ = 320.0f;
    float height_ = 240.0f;

    /// Splits a world direction into its shares of right, up and forward.
    Matrix inverseBasis_ = inverse(Matrix{{right_, up_, forward_}});
};

} // namespace KUtils
