#pragma once

// The face of krender2016 towards the application: a small ray tracer that renders the 3ds Max scene.
// The scene's nodes give the meshes, render objects and plug-in lights, and its atmospherics fill the space between.

#include "krael/host.h"
#include "kutils/color.h"
#include "kutils/progress_callback.h"
#include "kutils/vector.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

#include <span>
#include <string>
#include <vector>

class Mtl;
class Texmap;

namespace Krender {

/// Right-handed; Z is up unless the camera looks along it, and then Y is.
struct Camera {
    KUtils::Vector position{0.0f, -100.0f, 0.0f};
    KUtils::Vector lookAt{};
    float fieldOfView = 40.0f; ///< Horizontal, in degrees.
    float orthoWidth = 0.0f;   ///< When positive, the projection is parallel and this wide.
};

/// A light of colour 1 turns a white surface that faces it white.
struct Light {
    enum class Kind { Directional, Point };

    Kind kind = Kind::Directional;
    KUtils::Vector direction{0.0f, 0.0f, -1.0f}; ///< The way a directional light travels; of any length.
    KUtils::Vector position{};
    KUtils::Color color = KUtils::kWhite;
    float decayRadius = 0.0f; ///< When positive, a point light falls off with the square of the distance beyond it.
    bool castsShadows = true;
};

/// A Lambert surface that may also be a mirror or glass. A node without a material is mid grey.
struct Material {
    KUtils::Color diffuse{0.5f};
    Texmap* diffuseMap = nullptr;              ///< Multiplies `diffuse`. The material references it.
    KUtils::Color reflection = KUtils::kBlack; ///< The share that is mirrored.
    KUtils::Color refraction = KUtils::kBlack; ///< The share of the rest that is glass, with Fresnel reflections.
    float ior = 1.33f;
    KUtils::Color absorption = KUtils::kBlack; ///< Per unit of length inside the glass.
};

/// An extra image.
struct Element {
    KUtils::RenderElementType type = KUtils::RenderElementType::Lighting;
    std::string name;
    int light = 0; ///< For a light select: an index into `RenderJob::lights`, or -1 for the plug-in lights.
};

/// Further copies of a node whose object draws itself. The node is rendered as well.
struct Instancer {
    INode* node = nullptr;
    std::vector<Matrix3> transforms; ///< Object to world.
};

struct RenderJob {
    int width = 640;
    int height = 480;
    int samples = 1; ///< Per pixel; 1 is the pixel's centre.
    KUtils::Color background = KUtils::kBlack;
    TimeValue time = 0;
    int threads = 0; ///< 0 for one on each processor. The picture does not depend on it.

    Camera camera;
    std::vector<Light> lights;
    std::vector<Element> elements;
    std::vector<Instancer> instancers;

    bool motionBlur = false;
    float shutterDuration = 0.5f; ///< In frames.
    float shutterCenter = 0.0f;   ///< In frames after `time`.

    bool shadows = true;
    int giBounces = 0;                  ///< 0 switches global illumination off. The background lights the scene too.
    int maxSpecularDepth = 8;           ///< Reflections and refractions of materials in one path.
    int maxTransparencyLevels = 100000; ///< Hits along one ray.
};

/// Linear and premultiplied, with the background composited into the colour.
struct Pixel {
    KUtils::Color color;
    float alpha;
};

/// The picture and the elements of one job, each row by row from the top. Elements have the picture's alpha.
class FrameBuffer {
public:
    explicit FrameBuffer(const RenderJob& job)
        : layerSize_(static_cast<size_t>(job.width) * static_cast<size_t>(job.height)),
          pixels_(layerSize_ * (1 + job.elements.size()))
    {}

    std::span<Pixel> picture() { return std::span(pixels_).first(layerSize_); }
    std::span<Pixel> element(size_t index) { return std::span(pixels_).subspan((index + 1) * layerSize_, layerSize_); }

private:
    size_t layerSize_;
    std::vector<Pixel> pixels_;
};

/// Hears how a render goes. Called from any thread, but by one at a time.
class RenderMonitor {
public:
    virtual ~RenderMonitor() = default;

    virtual void progress(float /*fraction*/) {}

    /// Asked whenever the renderer or a plug-in looks for an abort, and so by several threads at once.
    virtual bool wantsAbort() { return false; }

    /// One message of the renderer or of a plug-in, without a final line break.
    virtual void message(KUtils::MessageLevel, const char* /*text*/) {}
};

enum class RenderStatus {
    Finished,
    Aborted, ///< By `abortRender` or by a plug-in.
    Failed,  ///< The monitor has been told why.
};

/// Makes this renderer the scene's current one, unless it is already. `render` does so too.
KRENDER_API void installRenderer();

/// For `INode::SetMtl`; null when out of memory.
KRENDER_API Mtl* createMaterial(const Material& material);

/// Renders the scene at `job.time` into `frameBuffer`, which must have been made for `job`. One render at a time.
KRENDER_API RenderStatus render(const RenderJob& job, FrameBuffer& frameBuffer, RenderMonitor& monitor);

/// Ends the running render early, or else the next. May be called from any thread, and from a signal handler.
KRENDER_API void abortRender();

} // namespace Krender
