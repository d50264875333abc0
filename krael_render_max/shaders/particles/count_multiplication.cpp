// Making more particles than were simulated, in the space between neighbours.

#include "cdrutils/log.h"
#include "kutils/seeds.h"
#include "shaders/particles/particle_shader_common.h"

#include <climits>
#include <cmath>

using CDRUtils::CdrKDTree;
using CDRUtils::logMessage;
using KUtils::Vector;

namespace {

// Borrows the positions, which have to outlive the tree.
class ParticleTree final : public CdrKDTree {
public:
    explicit ParticleTree(const Vector* positions) : positions_(positions) {}

    Vector getCenter(int particle) const override { return positions_[particle]; }
    float dist2(int particle, const Vector& point) const override { return (positions_[particle] - point).lengthSqr(); }

private:
    const Vector* positions_;
};

// Draws points in the cube around the ball until one falls inside, which spreads them evenly. The
// ball fills about 52% of the cube, so it takes just under two tries on average. The seed moves on
// for the caller too.
Vector randomInUnitBall(uint32_t& seed)
{
    for (;;) {
        Vector point;
        for (int axis = 0; axis < 3; ++axis)
            point[axis] = 2.0f * KUtils::nextUnitRandom(seed) - 1.0f;
        if (point.lengthSqr() <= 1.0f)
            return point;
    }
}

/// One job's new particles.
class Multiplier {
public:
    // The source particle itself stays, so a `cntmul` of 3.4 leaves 2.4 to add for each.
    Multiplier(const RawParticles& sources, const ParticleTree& tree, const ParticleSettings& settings, float cntmul)
        : sources_(sources), tree_(tree), settings_(settings), addedEach_(cntmul - 1.0f)
    {}

    bool reserve(int64_t sourceCount)
    {
        // Fractions are rounded at random, so the total can come out above the expected number.
        // With 1000 sources and 2.4 each, 2500 are reserved.
        constexpr double kSlack = 100.0;
        const double expected = double(sourceCount) * addedEach_ + kSlack;
        // The negated test refuses NaN as well as counts beyond an int.
        if (!(expected < INT_MAX))
            return false;
        // A `cntmul` below 1 makes the expected number negative, which counts as zero.
        const auto count = std::max(static_cast<long long>(expected), 0LL);
        // There cannot be more neighbours than particles, so small systems get by with fewer than
        // asked for.
        const long long neighbors = std::min<long long>(std::max(settings_.cntmul_inc_nbrs, 0), sources_.count());
        return found_.setExactSize(int(neighbors)) && added.positions.reserve(count, true) &&
               added.sizes.reserve(count, true) && (!hasVelocities() || added.velocities.reserve(count, true));
    }

    /// False when out of memory.
    bool multiply(int source)
    {
        // Seeding by id makes the new particles independent of which job handles the source.
        // Without an id the index takes its place.
        uint32_t seed = KUtils::seedFromId(uint32_t(source < sources_.ids.count() ? sources_.ids[source] : source));
        const float whole = std::trunc(addedEach_);
        // For 2.4 this gives 2, and a third one when the draw is below 0.4, so the average comes
        // out right. A negative number gives none.
        const int count = KUtils::saturatingCast(whole) + (addedEach_ - whole > KUtils::toUnitRange(seed));
        if (count <= 0)
            return true;

        const Vector& position = sources_.positions[source];
        const Neighbors neighbors(found_.data(),
                                  tree_.findNearest(position, found_.data(), found_.count(), kEndlessSearch));
        // The source lies in the tree as well, so a single hit leaves no second particle to fill
        // the space towards.
        if (neighbors.size() < 2)
            return true;
        return settings_.cntmul_inc_meth ? addBlended(position, neighbors, count, seed)
                                         : addCopies(neighbors, count, seed);
    }

    RawParticles added;

private:
    using Neighbors = std::span<const CdrKDTree::PT>;

    bool hasVelocities() const { return !sources_.velocities.empty(); }
    Vector velocityOf(int source) const { return hasVelocities() ? sources_.velocities[source] : Vector{}; }

    bool add(const Vector& position, const Vector& velocity, float size)
    {
        return added.positions.append(position) && added.sizes.append(size) &&
               (!hasVelocities() || added.velocities.append(velocity));
    }

    /// Anywhere in the ball that reaches the farthest neighbour, with values in which nearer neighbours weigh more.
    bool addBlended(const Vector& center, Neighbors neighbors, int count, uint32_t seed)
    {
        const float reachSqr = std::ranges::max(neighbors, {}, &CdrKDTree::PT::distSq).distSq;
        double totalWeight = 0.0;
        // The farthest neighbour weighs nothing: squared distances of 0, 1 and 4 give weights 4, 3
        // and 0, hence shares of 4/7, 3/7 and 0.
        for (const CdrKDTree::PT& neighbor : neighbors)
            totalWeight += reachSqr - neighbor.distSq;

        Vector velocity{};
        float size = 0.0f;
        for (const CdrKDTree::PT& neighbor : neighbors) {
            const auto share =
                float(totalWeight > 0.0 ? (reachSqr - neighbor.distSq) / totalWeight : 1.0 / neighbors.size());
            velocity += velocityOf(neighbor.item) * share;
            size += sources_.sizes[neighbor.item] * share;
        }

        const float reach = std::sqrt(reachSqr);
        for (int i = 0; i < count; ++i) {
            if (!add(center + randomInUnitBall(seed) * reach, velocity, size))
                return false;
        }
        return true;
    }

    /// Anywhere in the neighbours' convex hull, with the values of one of them.
    bool addCopies(Neighbors neighbors, int count, uint32_t seed)
    {
        for (int i = 0; i < count; ++i) {
            Vector position{};
            float totalWeight = 0.0f;
            for (const CdrKDTree::PT& neighbor : neighbors) {
                // Dividing by the total below makes the weights add up to 1, which keeps the point
                // in the hull: draws of 0.2 and 0.6 become 1/4 and 3/4.
                const float weight = KUtils::nextUnitRandom(seed);
                position += sources_.positions[neighbor.item] * weight;
                totalWeight += weight;
            }
            seed = KUtils::nextSeed(seed);
            // The donor is drawn apart from the weights, so the new point need not lie near the
            // particle whose size and velocity it takes.
            const int donor = neighbors[(seed >> 16) % neighbors.size()].item;
            if (!add(position / totalWeight, velocityOf(donor), sources_.sizes[donor]))
                return false;
        }
        return true;
    }

    const RawParticles& sources_;
    const ParticleTree& tree_;
    const ParticleSettings& settings_;
    const float addedEach_;
    CDRUtils::CdrArray<CdrKDTree::PT> found_;
};

} // namespace

// Returns the new total, sources included. When the tree cannot be built the result is 0 but `raw`
// keeps its particles, whereas a later abort empties it.
int ParticleShaderCommon::multiplyCount(float cntmul, KUtils::ProgressCallback* progress)
{
    ParticleTree tree(raw.positions.data());
    if (!tree.build(int(raw.count()), false, true, true)) {
        abort();
        logMessage("[ERROR] ParticleShaderCommon::multiplyCount out of memory\n");
        return 0;
    }

    // Atomic because several jobs may set it; it just picks the word in the log message.
    std::atomic<bool> gatherFailed = false;
    const auto multCountMT = [&](CDRUtils::Job& job) {
        Multiplier multiplier(raw, tree, settings, cntmul);
        if (!multiplier.reserve(job.rangeCount))
            return abort();
        // Jobs merge their additions after their own loop has finished, and not at all if it was
        // cut short.
        if (forEachParticle(job, [&](int source) { return multiplier.multiply(source); }) &&
            !merge_.merge(job, raw, multiplier.added))
            gatherFailed = true;
    };
    initThreads();
    splitWork(raw.count());
    runWithHolder(multCountMT, progress);

    if (abortFlag) {
        logMessage("ParticleShaderCommon::multCountMT out of memory during %s\n", gatherFailed ? "gather" : "add");
        // Some jobs may have merged before the abort, so the half-grown set is dropped whole.
        raw = {};
    }
    return int(raw.count());
}
