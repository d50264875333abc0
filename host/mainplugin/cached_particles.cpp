#include "host/mainplugin/cached_particles.h"

namespace MainPlugin {

CachedParticles::CachedParticles(CindraFramePartSys* system, const CindraFrameData& frame,
                                 const KUtils::Transform& objectToWorld)
    : system_(system), gridToWorld_(objectToWorld * inverse(frame.gridTransform)),
      velocityToWorld_(gridToWorld_.m * frame.velocityScale),
      cellSize_((gridToWorld_.m[0].length() + gridToWorld_.m[1].length() + gridToWorld_.m[2].length()) / 3.0f)
{}

void CachedParticles::getPosition(int particle, KUtils::Vector* position) const
{
    if (positions_)
        *position = gridToWorld_ * positions_[particle];
}

void CachedParticles::getSize(int particle, float* radius) const
{
    if (radii_)
        *radius = radii_[particle] * cellSize_;
}

void CachedParticles::getVelocity(int particle, KUtils::Vector* velocity) const
{
    if (velocities_)
        *velocity = velocityToWorld_ * velocities_[particle];
}

void CachedParticles::getId(int particle, int32_t* id) const
{
    if (ids_)
        *id = int32_t(ids_[particle]);
}

bool CachedParticles::getAge(int particle, float* age) const
{
    if (ages_)
        *age = ages_[particle];
    return ages_ != nullptr;
}

} // namespace MainPlugin
