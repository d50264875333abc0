#pragma once

#include "examples/generator/field.h"

#include <random>

namespace Examples {

/// Seeded random numbers that are the same with every standard library.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    float uniform(float low = 0.0f, float high = 1.0f) { return low + (high - low) * float(engine_() >> 8) * 0x1p-24f; }

    Vector inBall()
    {
        Vector v;
        do
            v = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        while (v.lengthSqr() > 1.0f);
        return v;
    }

private:
    std::mt19937 engine_;
};

/// An endless, divergence-free field of eddies about one unit wide, with a mean speed of about 1.
class Eddies {
public:
    explicit Eddies(uint32_t seed);

    Vector operator()(const Vector& p) const
    {
        const auto wrap = [](float x) {
            const float tiles = x * (1.0f / kEddiesPerTile) + kTilesBelowZero;
            return (tiles - float(int(tiles))) * kTileCells;
        };
        return tile_.sample({wrap(p.x), wrap(p.y), wrap(p.z)});
    }

private:
    static constexpr int kTileCells = 48;
    static constexpr int kEddiesPerTile = 12;
    static constexpr float kTilesBelowZero = 64; // Lets truncation serve as floor.

    Field<Vector> tile_; ///< One period, and its first cells again.
};

} // namespace Examples
