/*
 * Keeps particles and their alignments in two parallel arrays that share the id as index. Both
 * grow together, and the dead are only flagged, so ids stay valid until clear().
 */
#include "host/particles/particle_store.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <numeric>

namespace Particles {

std::vector<Particle> ParticleStore::living() const
{
    std::vector<Particle> living;
    std::ranges::copy_if(particles_, std::back_inserter(living), &Particle::alive);
    return living;
}

int ParticleStore::add(const Particle& particle)
{
    alignments_.resize(particles_.size() + 1);
    particles_.push_back(particle);
    return count() - 1;
}

void ParticleStore::advance(TimeValue ticks)
{
    for (Particle& particle : particles_) {
        if (!particle.alive)
            continue;
        particle.position += particle.velocity * float(ticks);
        particle.age += ticks;
        // A particle with life 10 in steps of 5 survives the first step and dies in the second,
        // when its age reaches 10.
        particle.alive = particle.age < particle.life;
    }
}

void ParticleStore::clear()
{
    particles_.clear();
    alignments_.clear();
}

bool ParticleStore::CreateParticles(int count, int* ids)
{
    const int first = this->count();
    try {
        // If the second resize fails, count() is unchanged, since it looks at particles_ alone.
        alignments_.resize(size_t(first) + count);
        particles_.resize(size_t(first) + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::iota(ids, ids + count, first);
    return true;
}

} // namespace Particles
