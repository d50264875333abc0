/*
 * Moves a grid of air velocities on by one step, driven by a field of heat. The velocity is first
 * carried along by itself, then pushed by buoyancy and swirl, and last corrected by a pressure so
 * that air gathers nowhere and spreads only where it is hot. The order matters, since the
 * correction has to cover what the other two did. The first two stages share one scratch field,
 * which holds nothing of use between them.
 */
#include "examples/generator/air_flow.h"

namespace Examples {
namespace {

constexpr float kBuoyancy = 0.08f;
constexpr float kExpansion = 0.055f;
constexpr float kConfinement = 0.24f;
// Takes 1.2 % of the speed in each step, which halves it in about 57 steps.
constexpr float kDrag = 0.012f;
constexpr int kPressureSweeps = 14;
// 1 would be plain relaxation; values nearer 2 speed it up, but from 2 on it no longer converges.
constexpr float kOverRelaxation = 1.7f;

} // namespace

AirFlow::AirFlow(const Vec3i& size)
    : velocity_(size), scratch_(size), moved_(size), swirl_(size), divergence_(size), pressure_(size)
{}

// The heat must have the size given to the constructor, because one cell index serves all fields.
void AirFlow::step(const Field<float>& heat)
{
    advect();
    addForces(heat);
    project(heat);
}

// Back-tracing blurs; tracing the result forwards again measures by how much, and part of that is given back.
void AirFlow::advect()
{
    forEachCell(velocity_.size(), 0,
                [&](const Vec3i& cell, int64_t i) { moved_[i] = velocity_.sample(cell.toVector() - velocity_[i]); });
    forEachCell(velocity_.size(), 0, [&](const Vec3i& cell, int64_t i) {
        // If a cell held 1 and the round trip brings back 0.8, it gets 0.35 * 0.2 = 0.07 added.
        // This reads moved_ at other cells, so the first pass must be complete.
        scratch_[i] = moved_[i] + (velocity_[i] - moved_.sample(cell.toVector() + velocity_[i])) * 0.35f;
    });
    std::swap(velocity_, scratch_);
}

// Vorticity confinement keeps alive the eddies that so coarse a grid would smear.
void AirFlow::addForces(const Field<float>& heat)
{
    // Borrows the scratch field, whose old velocities are no longer needed after the swap.
    Field<Vector>& curl = scratch_;
    forEachCell(velocity_.size(), 1, [&](const Vec3i&, int64_t i) {
        curl[i] = curlAt(velocity_, i);
        swirl_[i] = curl[i].length();
    });
    // A pass of its own, since the gradient reads the swirl of neighbouring cells.
    forEachCell(velocity_.size(), 1, [&](const Vec3i&, int64_t i) {
        const Vector confinement = cross(normalizeOrZero(gradientAt(swirl_, i)), curl[i]) * kConfinement;
        velocity_[i] = velocity_[i] * (1.0f - kDrag) + confinement + Vector(0, 0, kBuoyancy * heat[i]);
    });
}

// Red-black relaxation, starting from the last step's pressure. The pressure is 0 on the open sides.
void AirFlow::project(const Field<float>& heat)
{
    const Vec3i size = velocity_.size();
    const int64_t dy = velocity_.stride(1), dz = velocity_.stride(2);
    forEachCell(size, 1, [&](const Vec3i&, int64_t i) {
        const Field<Vector>& v = velocity_;
        const float outflow = v[i + 1].x - v[i - 1].x + v[i + dy].y - v[i - dy].y + v[i + dz].z - v[i - dz].z;
        // What is left for the pressure to remove. A cell of heat 1 is allowed an outflow of
        // 0.055.
        divergence_[i] = 0.5f * outflow - kExpansion * heat[i] * heat[i];
    });

    Field<float>& p = pressure_;
    for (int sweep = 0; sweep < 2 * kPressureSweeps; ++sweep) {
        forEachSlice(size.z - 2, [&](int slice) {
            const int z = slice + 1;
            for (int y = 1; y < size.y - 1; ++y)
                for (int x = 1 + (y + z + sweep) % 2; x < size.x - 1; x += 2) {
                    // Each pass updates the cells where x + y + z + sweep is odd. All six
                    // neighbours have the other colour, so the order of cells and slices does not
                    // affect the result.
                    const int64_t i = cellIndex(size, {x, y, z});
                    const float around = p[i - 1] + p[i + 1] + p[i - dy] + p[i + dy] + p[i - dz] + p[i + dz];
                    p[i] += kOverRelaxation * ((around - divergence_[i]) * (1.0f / 6) - p[i]);
                }
        });
        std::copy_n(&p[dz], dz, &p[0]); // Nothing flows through the floor.
    }

    forEachCell(size, 1, [&](const Vec3i&, int64_t i) { velocity_[i] -= gradientAt(p, i); });
    // The pass above leaves out the border, so the floor is brought to rest here; the next
    // advection samples it.
    std::fill_n(&velocity_[0], dz, Vector{});
}

} // namespace Examples
