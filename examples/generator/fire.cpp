/*
 * Simulates a pool fire on two grids. Each step adds heat at the pool, averages it onto the coarse
 * grid to drive the air, then carries and burns the gas on the fine grid, along that air and the
 * drifting eddies. Blocks that gas cannot reach are skipped. The loops run slices in parallel, so
 * a body writes only to its own cell or block.
 */
#include "examples/generator/fire.h"

namespace Examples {
namespace {

using Gas = Fire::Gas;

constexpr int kBlock = 3; // Fine cells along one coarse cell.
constexpr Vec3i kCoarseSize{68, 68, 96};
constexpr Vec3i kFineSize{kCoarseSize.x * kBlock, kCoarseSize.y* kBlock, kCoarseSize.z* kBlock};

constexpr float kPoolRadius = 38;
constexpr int kPoolHeight = 9;
constexpr float kCooling = 0.0050f;
constexpr float kRadiation = 0.008f;
constexpr float kSootYield = 2.2f;
constexpr float kTrace = 0.004f; // Less gas than this is dropped, which keeps the grid sparse.

/// Flames cool, and leave soot behind as they dim.
Gas burn(Gas gas)
{
    // The outer min keeps heat from falling below zero. At heat 1 the loss is 0.005 + 0.008 =
    // 0.013; at 0.5 it is about 0.0055, as the fourth power has all but vanished.
    const float lost = std::min(gas.heat, kCooling * std::min(2.0f * gas.heat + 0.1f, 1.0f) +
                                              kRadiation * KUtils::sqr(KUtils::sqr(gas.heat)));
    gas.soot = gas.soot * 0.992f + (gas.heat > 0.3f ? lost * kSootYield * (1.1f - gas.heat) : 0.0f);
    gas.heat -= lost;
    return gas.heat + gas.soot < kTrace ? Gas{} : gas;
}

// The unused third parameter lets this and `higher` serve as the blend in Field::gather, which
// then yields the least or the greatest of eight cells.
Gas lower(const Gas& a, const Gas& b, float = 0)
{
    return {std::min(a.heat, b.heat), std::min(a.soot, b.soot)};
}

Gas higher(const Gas& a, const Gas& b, float = 0)
{
    return {std::max(a.heat, b.heat), std::max(a.soot, b.soot)};
}

template <typename Body>
void forEachCellOfBlock(const Vec3i& block, Body body)
{
    for (int z = 0; z < kBlock; ++z)
        for (int y = 0; y < kBlock; ++y)
            for (int x = 0; x < kBlock; ++x) {
                const Vec3i cell{block.x * kBlock + x, block.y * kBlock + y, block.z * kBlock + z};
                body(cell.toVector(), cellIndex(kFineSize, cell));
            }
}

} // namespace

Fire::Fire()
    : air_(kCoarseSize), heat_(kCoarseSize), occupied_(kCoarseSize), active_(kCoarseSize), gas_(kFineSize),
      moved_(kFineSize), next_(kFineSize), travel_(kFineSize), eddies_(11)
{}

void Fire::step()
{
    // The order matters: findActiveBlocks() counts the heat just fed and also fills heat_, which
    // the air needs.
    feed();
    findActiveBlocks();
    air_.step(heat_);
    carryGas();
    ++time_;
}

Vector Fire::velocityAt(const Vector& p) const
{
    // Coarse cell c is centred on fine coordinate 3c + 1, so p = 4 reads coarse cell 1. The last
    // factor turns coarse cells per step into fine ones.
    const Vector wind = air_.velocity().sample((p - Vector(kBlock / 2)) * (1.0f / kBlock)) * kBlock;
    // The eddies rise with the plume, so that they have time to fold the gas.
    const Vector drifted = p - Vector(0.15f, 0.1f, 1.3f) * time_;
    const Vector turbulence = eddies_(drifted * (1 / 13.0f)) + eddies_(drifted * (1 / 5.3f)) * 0.8f;
    return wind + turbulence * std::min(0.26f * wind.length(), 0.5f);
}

void Fire::feed()
{
    const Vector center(kFineSize.x * 0.5f, kFineSize.y * 0.5f, 0);
    // This box is as wide and deep as the fine grid, so its indices hold for gas_ too.
    forEachCell({kFineSize.x, kFineSize.y, kPoolHeight}, 0, [&](const Vec3i& cell, int64_t i) {
        const Vector p = cell.toVector();
        const float distance = mulPerAxis(p - center, Vector(1, 1, kPoolRadius / kPoolHeight)).length() / kPoolRadius;
        if (distance > 1.4f)
            return;
        const Vector flicker(0, 0, time_ * 0.07f);
        const float patches = eddies_(p / 17.0f - flicker).x + 0.6f * eddies_(p / 6.0f - flicker * 2.0f).y;
        gas_[i].heat = std::max(gas_[i].heat, std::clamp(3.0f * (0.95f - distance) + 1.3f * patches, 0.0f, 1.0f));
    });
}

void Fire::findActiveBlocks()
{
    forEachCell(kCoarseSize, 0, [&](const Vec3i& block, int64_t b) {
        // Outside active blocks new gas comes only from feed(), which stays below kPoolHeight, so
        // higher blocks need no sum.
        if (!active_[b] && block.z * kBlock >= kPoolHeight)
            return;
        Gas sum{};
        forEachCellOfBlock(block, [&](const Vector&, int64_t i) { sum = sum + gas_[i]; });
        heat_[b] = sum.heat / (kBlock * kBlock * kBlock);
        occupied_[b] = sum.heat + sum.soot > 0;
    });
    // A block stays active once it has been, so that nothing stale is left in the fine buffers.
    forEachCell(kCoarseSize, 0, [&](const Vec3i& block, int64_t b) {
        const auto either = [](char first, char second, float) { return char(first | second); };
        const Vector source = block.toVector() - air_.velocity()[b];
        // Four corners of a tetrahedron around the source leave slack for the eddies and the
        // spread of sampling; each ORs eight blocks.
        for (const Vector& corner : {Vector(1, 1, 1), Vector(1, -1, -1), Vector(-1, 1, -1), Vector(-1, -1, 1)})
            active_[b] = active_[b] || occupied_[b] || occupied_.gather(source + corner * 0.8f, either);
    });
}

template <typename Body>
void Fire::forEachActiveCell(Body body)
{
    forEachCell(kCoarseSize, 0, [&](const Vec3i& block, int64_t b) {
        if (active_[b])
            forEachCellOfBlock(block, body);
    });
}

// MacCormack advection, limited to the values around the source so that it cannot ring.
void Fire::carryGas()
{
    // This pass must finish before the next, which samples moved_ in neighbouring cells.
    forEachActiveCell([&](const Vector& p, int64_t i) {
        travel_[i] = velocityAt(p);
        moved_[i] = gas_.sample(p - travel_[i]);
    });
    forEachActiveCell([&](const Vector& p, int64_t i) {
        // Tracing the result back shows the error of a round trip, and half of it is put right:
        // gas 0.8, carried 0.7 and returned 0.6 give 0.7 + 0.1 = 0.8.
        const Gas corrected = moved_[i] + (gas_[i] - moved_.sample(p + travel_[i])) * 0.5f;
        const Vector source = p - travel_[i];
        next_[i] = burn(higher(gas_.gather(source, lower), lower(gas_.gather(source, higher), corrected)));
    });
    std::swap(gas_, next_);
}

} // namespace Examples
