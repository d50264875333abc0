#pragma once

#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

class PGroup;

/// The particles of one system, by id. Positions are in world space and velocities in world units per tick.
class MasterSystem {
public:
    /// Writes the ids of `count` new particles. False, with none made, when memory runs out.
    virtual bool CreateParticles(int count, int* ids) = 0;
    virtual void Die(int id) = 0;

    virtual Point3 Position(int id) const = 0;
    virtual Point3 Velocity(int id) const = 0;
    virtual Matrix3 Alignment(int id) const = 0;
    virtual float Mass(int id) const = 0;

    virtual void SetPosition(int id, const Point3& position) = 0;
    virtual void SetVelocity(int id, const Point3& velocity) = 0;
    virtual void SetAlignment(int id, const Matrix3& alignment) = 0;
    virtual void SetLife(int id, TimeValue ticks) = 0;
    virtual void SetSize(int id, float size) = 0;
    virtual void SetMass(int id, float mass) = 0;
    virtual void SetGroup(int id, PGroup* group) = 0;

protected:
    ~MasterSystem() = default;
};

inline constexpr int kNoParticle = -1;
