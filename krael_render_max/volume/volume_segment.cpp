#include "volume/volume_segment.h"

#include "volume/volume_shader.h"

#include <cmath>

void VolumeSegment::init(const GridRay& gridRay, VolumeShader* shader, bool clearMarch)
{
    flags = {};
    volume = shader;
    ray = gridRay;
    plan.made = false;
    directionLength = ray.direction.length();
    inverseDirectionLength = 1.0f / directionLength;

    // A broken ray gets steps of no length, which no march takes. That spares each step from testing the ray.
    const bool sound = ray.isFinite() && std::isfinite(ray.t) && std::isfinite(ray.tEnd) && directionLength > 0.0f;
    lengthScale = sound ? mulPerAxis(ray.direction * inverseDirectionLength, shader->params.axisScale).length() : 0.0f;

    if (clearMarch)
        march = {};
}
