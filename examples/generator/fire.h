#pragma once

#include "examples/generator/air_flow.h"
#include "examples/generator/noise.h"

namespace Examples {

/// A burning pool of fuel. The air moves on a coarse grid; flames and soot ride on it, and on small eddies, in a fine
/// one.
class Fire {
public:
    /// What a fine cell holds. Heat runs from 0 to about 1.
    struct Gas {
        float heat, soot;

        Gas operator+(const Gas& g) const { return {heat + g.heat, soot + g.soot}; }
        Gas operator-(const Gas& g) const { return {heat - g.heat, soot - g.soot}; }
        Gas operator*(float s) const { return {heat * s, soot * s}; }
    };

    Fire();

    void step();

    const Field<Gas>& gas() const { return gas_; }

    /// In fine cells per step, at a point of the fine grid.
    Vector velocityAt(const Vector& p) const;

private:
    template <typename Body>
    void forEachActiveCell(Body body);

    void feed();
    void findActiveBlocks();
    void carryGas();

    AirFlow air_;
    Field<float> heat_;    ///< Mean of each block of fine cells.
    Field<char> occupied_; ///< Blocks that hold gas.
    Field<char> active_;   ///< Blocks that gas can reach in this step.
    Field<Gas> gas_, moved_, next_;
    Field<Vector> travel_;
    Eddies eddies_;
    float time_ = 0;
};

} // namespace Examples
