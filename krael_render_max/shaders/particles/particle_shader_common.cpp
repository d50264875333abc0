/*
 * Turns one frame's collected particles into a search tree and sets up the volume that renders
 * them. buildParticleTree picks the tree by mode, and the build leaves its box, the GridSet flag
 * and, for points, the march steps in `volume_`, where the shading side reads them. The trees
 * refer to `particles` and `settings` instead of copying them, so the arrays must be filled before
 * a build and left alone while the tree is in use. clearParticles takes it all back.
 */
#include "shaders/particles/particle_shader_common.h"

#include "cache/frame_registry.h"
#include "cdrutils/log.h"

#include <algorithm>
#include <string_view>

using CDRUtils::logMessage;
using KUtils::Box;
using KUtils::Vector;

namespace {

/// A ray that is clipped to the particles' box must not start or end exactly on a particle. `leastMargin` keeps a
/// box around a single particle from being flat.
Box withMargin(const Box& box, float leastMargin = 0.0f)
{
    // A diagonal of 50 gives a margin of 0.05. A lone point has a diagonal of 0, so a
    // `leastMargin` of 0.2 decides instead.
    return box.widened(std::min(std::max(0.001f * box.size().length(), leastMargin), KUtils::kLargeFloat));
}

} // namespace

ParticleShaderCommon::ParticleShaderCommon(VolumeShader& volume)
    : pointTree(particles, settings, volume), sphereTree(particles, settings, volume), volume_(volume)
{}

ParticleShaderCommon::~ParticleShaderCommon()
{
    releaseLiquid();
}

void ParticleShaderCommon::clearParticles()
{
    // The settings, the liquid and the statistics stay: the counts can still be logged afterwards,
    // until the next tree resets them.
    volume_.flags.clear(VolumeFlag::GridSet);
    volume_.particleTreeBuilt = false;
    pointLights.clear();
    sphereLights.clear();
    pointTree.clear();
    sphereTree.clear();
    fogGrid_.release();
    particles = {};
    raw = {};
}

// Destroying a ParticleShaderKrael runs this twice, through releaseFrameData and again from the
// base destructor, so it must accept a liquid that is already released.
void ParticleShaderCommon::releaseLiquid()
{
    releaseAndClear(liquid.frame);
    liquid.volume = nullptr;
}

void ParticleShaderCommon::buildParticleTree()
{
    logMessage("#build tree %x mode:%d\n", uint32_t(uintptr_t(this)), int(settings.mode));
    volume_.velocityWanted = true;
    volume_.particleTreeBuilt = true;
    statistics.reset(0);

    const bool points = settings.mode == ParticleMode::Points;
    if (points ? buildPointTree() : buildSphereTree())
        return;
    abort();
    logMessage("ParticleShaderCommon::buildParticleTree %d out of memory\n", points ? 1 : 2);
}

bool ParticleShaderCommon::buildPointTree()
{
    const int count = particles.points.count();
    logMessage("#point tree n:%d\n", count);
    if (count == 0)
        return true;
    if (!pointTree.build(count, false, true, settings.ptSizeExtra == 0.0f))
        return false;
    // An abort is returned as success, or the caller would log it as a lack of memory. GridSet is
    // not set on this path, nor for zero points.
    if (pointTree.isAborted()) {
        logMessage("#point tree aborted \n");
        return true;
    }
    if (volume_.flags.has(VolumeFlag::LightCache) && !pointLights.reset(count))
        return false;

    // Rays must reach every point whole, even one that is alone: the tree bounds only the centres.
    const float largestSize = std::ranges::max(particles.points, {}, &PointPRT::size).size;
    const Box& box = volume_.gridBox = withMargin(pointTree.bounds(), largestSize);
    const PointTree::Spacing spacing = pointTree.estimateSpacing();
    // A mean spacing of 0.5 gives steps of 0.5 for rays that see colour and 1.0 for shadows.
    volume_.params.rendstep = spacing.mean;
    volume_.params.rendshadstep = 2.0f * spacing.mean;
    volume_.params.skiptransp = 0.0f; // Mist is made of faint points, and they must all be lit.
    volume_.flags.set({VolumeFlag::GridSet, VolumeFlag::Diffuse});
    logMessage("# point mode spec. n:%d step:%f badprt:%d bbox %f %f %f / %f %f %f\n", count, spacing.mean,
               spacing.coincident, box.pmin.x, box.pmin.y, box.pmin.z, box.pmax.x, box.pmax.y, box.pmax.z);
    return true;
}

bool ParticleShaderCommon::buildSphereTree()
{
    const int count = particles.spheres.count();
    if (!sphereTree.build(count, volume_.params.motionBlur, true, false) || !sphereLights.reset(count))
        return false;

    const Box& box = sphereTree.bounds();
    logMessage("#particles %d, negativeDisplacement:%d bbox:%f %f %f / %f %f %f\n", count,
               particles.negativeDisplacements.count(), box.pmin.x, box.pmin.y, box.pmin.z, box.pmax.x, box.pmax.y,
               box.pmax.z);
    constexpr KUtils::Transform kIdentity = KUtils::Transform::identity();
    volume_.setTransforms(kIdentity, kIdentity, kIdentity);
    // The tree's bounds include the radii already, so no least margin is passed, unlike for
    // points. Without spheres the flag is cleared, and updateFrameTransform then reports an empty
    // box.
    volume_.gridBox = count > 0 ? withMargin(box) : Box::empty();
    volume_.flags.set(VolumeFlag::GridSet, count > 0);
    return true;
}

bool ParticleShaderCommon::hasChannel(const char* name) const
{
    const std::string_view channel(name);
    if (channel == "velocities")
        return !particles.velocities.empty();
    return (channel == "positions" || channel == "radii") && particles.count() > 0;
}

bool ParticleShaderCommon::getChannel(const char* name, void* out) const
{
    if (settings.mode == ParticleMode::Fog)
        return false;

    const std::string_view channel(name);
    if (channel == "positions") {
        // Spheres and points are both written from the start of `out`, which relies on one of the
        // two arrays being empty.
        std::ranges::transform(particles.spheres, static_cast<Vector*>(out), &PRT::center);
        std::ranges::transform(particles.points, static_cast<Vector*>(out), &PointPRT::position);
    } else if (channel == "radii") {
        std::ranges::transform(particles.spheres, static_cast<float*>(out), &PRT::radius);
        std::ranges::transform(particles.points, static_cast<float*>(out), &PointPRT::size);
    } else if (channel == "velocities") {
        std::ranges::copy(particles.velocities, static_cast<Vector*>(out));
    } else {
        return false;
    }
    return true;
}
