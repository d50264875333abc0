// What the trees know of their items.

#include "shaders/particles/particle_trees.h"

#include "kutils/seeds.h"
#include "shaders/particles/sphere_optics.h"
#include "volume/volume_shader.h"

using KUtils::Box;
using KUtils::Matrix;
using KUtils::Vector;

bool RenderParticleTree::reportProgress(int progress)
{
    return volume_.updateProgress(progress, kProgressScale);
}

Box PointTree::getBBox(int point) const
{
    // The point's own size is not included. With no extra size the box is flat, which
    // buildPointTree tells the tree through its last argument.
    return Box::around(particles_.points[point].position, settings_.ptSizeExtra);
}

Vector PointTree::getCenter(int point) const
{
    return particles_.points[point].position;
}

float PointTree::dist2(int point, const Vector& position) const
{
    // Must stay squared: estimateSpacing takes the root of the distance that the search returns.
    return (particles_.points[point].position - position).lengthSqr();
}

PointTree::Spacing PointTree::estimateSpacing() const
{
    constexpr int kProbes = 1000;
    constexpr float kCoincident = 0.001f;
    const auto count = uint32_t(particles_.points.count());
    if (count < 2)
        return {};

    // The seed is fixed, so the same points give the same steps in every render.
    uint32_t seed = 16941351;
    float sum = 0.0f;
    int coincident = 0;
    for (int probe = 0; probe < kProbes; ++probe) {
        const uint32_t first = KUtils::nextSeed(seed);
        seed = KUtils::nextSeed(first);
        // Without this, each probe would find itself at distance 0.
        Skip itself(int(KUtils::joinHighHalves(first) % count));
        PT nearest;
        if (findNearest(getCenter(itself.skipId), &nearest, 1, kEndlessSearch, &itself) == 0)
            continue;
        const float distance = std::sqrt(nearest.distSq);
        sum += distance;
        coincident += distance < kCoincident;
    }
    return {sum / kProbes, coincident};
}

Box SphereTree::getBBox(int sphere) const
{
    // Motion is left out here; getStretch covers the whole path.
    return Box::around(particles_.spheres[sphere].center, particles_.spheres[sphere].radius);
}

KUtils::Transform SphereTree::getStretch(int sphere) const
{
    constexpr float kSlowTravelSqr = 0.001f; // In radii. Below it, an upright cube fits as well as an oriented box.
    const RenderParticles::PRT& prt = particles_.spheres[sphere];
    const Vector halfTravel = particles_.velocityOf(sphere) * volume_.params.shutterLength * 0.5f;
    // A velocity of 4 with a shutter length of 0.5 gives a half travel of 1. At radius 0.5 the
    // reach is 1.5, so the box has half sides 0.5, 0.5 and 1.5.
    const float reach = halfTravel.length() + prt.radius;
    const Vector middle = getParticlePosition(sphere, 0.5f);
    // The negated test also sends NaN and zero travel to the cube, so normalize below gets no zero
    // vector.
    if (!(halfTravel.lengthSqr() > kSlowTravelSqr * prt.radius2))
        return {Matrix::diagonal(Vector(reach)), middle};

    const Matrix basis = makeOrthoBasis(normalize(halfTravel));
    // The reach goes on the third axis, which must be the one along the travel.
    return {{{basis[0] * prt.radius, basis[1] * prt.radius, basis[2] * reach}}, middle};
}

Vector SphereTree::getParticlePosition(int sphere, float time) const
{
    const VolumeShaderParams& params = volume_.params;
    const Vector& center = particles_.spheres[sphere].center;
    if (!params.motionBlur)
        return center;
    // Time 0.5 is mid-shutter. With velocity 4, length 0.5 and no offset, the centre runs from -1
    // to +1 around its stored place, matching the half travel in getStretch.
    return center + particles_.velocityOf(sphere) * ((time - 0.5f) * params.shutterLength + params.shutterOffset);
}

SphereTree::HitKind SphereTree::intersect(int sphere, Ray& ray, float time) const
{
    // Shifting only the origin puts the sphere at zero and keeps distances along the ray
    // unchanged.
    return intersectSphere(ray.dir, ray.origin - getParticlePosition(sphere, time), particles_.spheres[sphere].radius2,
                           ray.tmin, settings_.mode == ParticleMode::Bubbles, ray.tmax);
}
