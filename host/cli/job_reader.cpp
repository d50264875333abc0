/*
 * Builds the renderer's job from the image, camera, light and element tables of a parsed scene.
 * Each helper fills one structure, reading single values with their own ranges first and then
 * checking what depends on several of them. Problems are reported through the Value concerned, so
 * that the message can point at the user's entry. Elements are read last, because they are checked
 * against the lights and the elements before them.
 */
#include "host/cli/job_reader.h"

#include <algorithm>

namespace Cli {
namespace {

// With both sides at this limit an image has 268,435,456 pixels, a count that still fits a 32-bit
// int.
constexpr int kMaxImageSide = 16384;

void readImage(Value& image, Krender::RenderJob& job)
{
    image.read("width", job.width, &Value::asInt, 1, kMaxImageSide);
    image.read("height", job.height, &Value::asInt, 1, kMaxImageSide);
    image.read("samples", job.samples, &Value::asInt, 1, 65536);
    image.read("background", job.background, &Value::asColor);
    image.read("shadows", job.shadows, &Value::asSwitch);
    image.read("gi_bounces", job.giBounces, &Value::asInt, 0, 16);
    image.read("motion_blur", job.motionBlur, &Value::asSwitch);
    image.read("shutter", job.shutterDuration, &Value::asPositive);
    image.read("shutter_center", job.shutterCenter, &Value::asFloat);
}

Krender::Camera readCamera(Value& table)
{
    Krender::Camera camera;
    camera.position = table.get("position").asVector();
    table.read("look_at", camera.lookAt, &Value::asVector);
    table.read("fov", camera.fieldOfView, &Value::asPositive);
    table.read("ortho_width", camera.orthoWidth, &Value::asPositive);
    // Half of this angle goes into a tangent when the camera is fitted to the contents, and the
    // tangent has no finite value at 90 degrees.
    if (camera.fieldOfView >= 180.0f)
        table.get("fov").fail("must be below 180");
    // Equal points would leave the camera without a viewing direction to normalize.
    if (camera.position == camera.lookAt)
        table.get("position").fail("must differ from look_at");
    return camera;
}

Krender::Light readLight(Value& table)
{
    Krender::Light light;
    // The presence of a position is what makes a point light. Since a direction beside it is
    // rejected, the read of "direction" further down finds a key only for lights without a
    // position.
    if (Value* position = table.find("position")) {
        if (table.find("direction"))
            position->fail("a light has a position or a direction, not both");
        light.kind = Krender::Light::Kind::Point;
        light.position = position->asVector();
        table.read("decay_radius", light.decayRadius, &Value::asPositive);
    }
    table.read("direction", light.direction, &Value::asVector);
    if (light.direction == KUtils::Vector{})
        table.get("direction").fail("must not be zero");
    table.read("color", light.color, &Value::asColor);
    table.read("shadows", light.castsShadows, &Value::asSwitch);
    return light;
}

Krender::Element readElement(Value& table, const Krender::RenderJob& job)
{
    using enum KUtils::RenderElementType;
    Krender::Element element;
    element.type = table.get("type").asChoice<KUtils::RenderElementType>({
        {"diffuse", Diffuse},
        {"reflection", Reflection},
        {"self_illumination", SelfIllumination},
        {"shadow", Shadow},
        {"specular", Specular},
        {"lighting", Lighting},
        {"gi", GI},
        {"raw_gi", RawGI},
        {"raw_lighting", RawLighting},
        {"raw_shadow", RawShadow},
        {"velocity", Velocity},
        {"object_color", ObjectColor},
        {"total_lighting", TotalLighting},
        {"raw_total_lighting", RawTotalLighting},
        {"normals", Normals},
        {"caustics", Caustics},
        {"light_select", LightSelect},
    });
    // The type's own word is the default name, so a second element of the same type needs an
    // explicit one.
    element.name = table.get("type").asText();
    table.read("name", element.name, &Value::asText);
    if (element.name.empty() || element.name.find_first_of("/\\:") != std::string::npos)
        table.get("name").fail("becomes part of a file name, and must not be empty or hold / \\ or :");
    // Looks only at elements already in the job, which is enough because each is added before the
    // next is read.
    if (std::ranges::count(job.elements, element.name, &Krender::Element::name) > 0)
        table.fail("another element is called '" + element.name + "' and would share its file; give this one a name");
    // The index counts the scene's lights from 0, and -1 is accepted too: with three lights the
    // range is -1 to 2, with none it is -1 alone.
    if (element.type == LightSelect)
        element.light = table.get("light").asInt(-1, int(job.lights.size()) - 1);
    return element;
}

} // namespace

Krender::RenderJob readJob(Value& scene)
{
    Krender::RenderJob job;
    // Without this table the job keeps the image settings it was constructed with.
    if (Value* image = scene.find("image"))
        readImage(*image, job);
    job.camera = readCamera(scene.get("camera"));
    for (Value* light : scene.list("light"))
        job.lights.push_back(readLight(*light));
    // Has to follow the loop over the lights, whose number bounds an element's light index.
    for (Value* element : scene.list("element"))
        job.elements.push_back(readElement(*element, job));
    return job;
}

} // namespace Cli
