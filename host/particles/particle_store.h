#pragma once

#include "tpsdk/master_system.h"

#include <vector>

namespace Particles {

struct Particle {
    Point3 position;
    Point3 velocity;
    TimeValue age = 0;
    TimeValue life = kTimePosInfinity;
    float size = 1.0f;
    float mass = 1.0f;
    PGroup* group = nullptr; ///< Null stands for the root group.
    bool alive = true;
};

/// The particles of a simulation. An id is an index; the dead keep theirs until the simulation restarts.
class ParticleStore final : public MasterSystem {
public:
    int count() const { return int(particles_.size()); }
    Particle& operator[](int id) { return particles_[id]; }
    std::vector<Particle> living() const;
    int add(const Particle& particle);

    /// Moves and ages the particles; those that reach the end of their life die.
    void advance(TimeValue ticks);
    void clear();

    bool CreateParticles(int count, int* ids) override;
    void Die(int id) override { particles_[id].alive = false; }
    Point3 Position(int id) const override { return particles_[id].position; }
    Point3 Velocity(int id) const override { return particles_[id].velocity; }
    Matrix3 Alignment(int id) const override { return alignments_[id]; }
    float Mass(int id) const override { return particles_[id].mass; }
    void SetPosition(int id, const Point3& position) override { particles_[id].position = position; }
    void SetVelocity(int id, const Point3& velocity) override { particles_[id].velocity = velocity; }
    void SetAlignment(int id, const Matrix3& alignment) override { alignments_[id] = alignment; }
    void SetLife(int id, TimeValue ticks) override { particles_[id].life = ticks; }
    void SetSize(int id, float size) override { particles_[id].size = size; }
    void SetMass(int id, float mass) override { particles_[id].mass = mass; }
    void SetGroup(int id, PGroup* group) override { particles_[id].group = group; }

private:
    std::vector<Particle> particles_;
    std::vector<Matrix3> alignments_; ///< Apart, because most passes never touch them.
};

} // namespace Particles
