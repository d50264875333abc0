#pragma once

#include "examples/generator/field.h"

namespace Examples {

/// Incompressible air over a floor, open on the other five sides. Lengths are cells, times are steps.
class AirFlow {
public:
    explicit AirFlow(const Vec3i& size);

    /// Advances by one step. Hot air rises and expands.
    void step(const Field<float>& heat);

    const Field<Vector>& velocity() const { return velocity_; }

private:
    void advect();
    void addForces(const Field<float>& heat);
    void project(const Field<float>& heat);

    Field<Vector> velocity_, scratch_, moved_;
    Field<float> swirl_, divergence_, pressure_;
};

} // namespace Examples
