// Thinning out dense foam, which would otherwise render as lumps.

#include "cdrutils/log.h"
#include "kutils/progress_callback.h"
#include "shaders/particles/particle_shader_common.h"

#include <cmath>

using CDRUtils::CdrArray;
using KUtils::ProgressCallback;
using KUtils::sqr;
using KUtils::Vector;
using PRT = RenderParticles::PRT;

namespace {

/// Over the centres alone: a search finds only the spheres whose centres are near.
class PTree final : public CDRUtils::CdrKDTree {
public:
    explicit PTree(const CdrArray<PRT>& spheres) : spheres_(spheres) {}

    bool buildOverAll() { return build(spheres_.count(), false, true, true); }
    Vector getCenter(int sphere) const override { return spheres_[sphere].center; }

    /// Calls `visit(other, distance)` for each smaller sphere whose centre is in range. Of two equal spheres the later
    /// one counts as smaller, so every pair comes up once.
    template <typename Visit>
    void visitInRange(int sphere, float range, Visit visit) const
    {
        const PRT& probe = spheres_[sphere];
        Visitor visitor([&](int other) {
            const PRT& candidate = spheres_[other];
            if (candidate.radius > probe.radius || (candidate.radius == probe.radius && other <= sphere))
                return;
            if (const float distanceSqr = (candidate.center - probe.center).lengthSqr(); distanceSqr <= sqr(range))
                visit(other, std::sqrt(distanceSqr));
        });
        PT unused;
        findNearest(probe.center, &unused, 1, range, &visitor);
    }

private:
    /// Turns every item down, so that the search never narrows and shows it all leaves in range.
    template <typename Visit>
    class Visitor final : public TraverseControl {
    public:
        explicit Visitor(Visit visit) : visit_(visit) {}

        bool skipItem(int item) override
        {
            visit_(item);
            return true;
        }

    private:
        Visit visit_;
    };

    const CdrArray<PRT>& spheres_;
};

/// The walls that a sphere would share with its neighbours, and itself as one more. In double, so that the order in
/// which the jobs add them does not show in the radii.
struct Crowding {
    double area;           ///< The sum of the walls' squared radii.
    double distanceByArea; ///< The sum of their distances from the centre, weighted by that.

    void addWall(float wallArea, float distance)
    {
        std::atomic_ref(area).fetch_add(wallArea, std::memory_order_relaxed);
        std::atomic_ref(distanceByArea).fetch_add(double(distance) * wallArea, std::memory_order_relaxed);
    }
};

class OptimizeBubbleSizes {
public:
    OptimizeBubbleSizes(RenderParticles& particles, ProgressCallback* progress)
        : particles_(particles), spheres_(particles.spheres), progress_(progress)
    {}

    // Both are false when out of memory, and change nothing when the user aborts.

    bool removeEnclosed()
    {
        CdrArray<bool> enclosed;
        if (!enclosed.setExactSize(spheres_.count(), false) || !tree_.buildOverAll())
            return false;

        const bool finished = forEachSphere([&](int sphere) {
            if (std::atomic_ref(enclosed[sphere]).load(std::memory_order_relaxed))
                return; // Whatever it holds, the sphere around it holds too.
            const float radius = spheres_[sphere].radius;
            tree_.visitInRange(sphere, radius, [&](int other, float distance) {
                if (distance + spheres_[other].radius <= radius)
                    std::atomic_ref(enclosed[other]).store(true, std::memory_order_relaxed);
            });
        });
        for (int sphere = spheres_.count() - 1; finished && sphere >= 0; --sphere) {
            if (enclosed[sphere])
                particles_.removeSphere(sphere);
        }
        return true;
    }

    bool shrinkIntersecting()
    {
        CdrArray<Crowding> crowding;
        if (!crowding.setExactSize(spheres_.count()) || !tree_.buildOverAll())
            return false;
        std::ranges::transform(spheres_, crowding.begin(), [](const PRT& sphere) {
            return Crowding{sphere.radius2, double(sphere.radius2) * sphere.radius};
        });

        const bool finished = forEachSphere([&](int sphere) { addWalls(sphere, crowding); });
        for (int sphere = spheres_.count() - 1; finished && sphere >= 0; --sphere)
            shrink(sphere, crowding[sphere]);
        return true;
    }

private:
    /// Deals the spheres out in turn, which spreads the dense places over the jobs. False when the user aborted.
    template <typename Visit>
    bool forEachSphere(Visit visit)
    {
        const int count = spheres_.count();
        const int before = std::exchange(visited_, KUtils::saturatingCast(double(visited_) + count));
        if (progress_)
            progress_->setTotal(KUtils::saturatingCast(before == 0 ? 2.0 * count : visited_));

        return CDRUtils::parallelFor("OptimizeBubbleSizes", count, progress_, [&](CDRUtils::Job& job) {
            int taken = 0;
            for (int64_t sphere = job.index; sphere < count; sphere += job.owner->jobCount) {
                if (taken++ % kParticleBatchSize == 0) {
                    if (job.owner->isAborted())
                        return;
                    if (job.index == 0)
                        job.owner->progressCount = KUtils::saturatingCast(double(before + sphere));
                }
                visit(int(sphere));
            }
        });
    }

    void addWalls(int sphere, CdrArray<Crowding>& crowding) const
    {
        constexpr float kRangeInRadii = 1.2f;
        const float radius = spheres_[sphere].radius;
        tree_.visitInRange(sphere, kRangeInRadii * radius, [&](int other, float distance) {
            const float otherRadius = spheres_[other].radius;
            if (distance > radius + otherRadius || otherRadius + distance <= radius)
                return;
            const float cosine = (sqr(distance) + sqr(radius) - sqr(otherRadius)) / (2.0f * radius * distance);
            const float toWall = std::max(radius * cosine, 0.0f);
            const float area = std::max(1.0f - sqr(cosine), 0.0f) * sqr(radius);
            crowding[sphere].addWall(area, toWall);
            crowding[other].addWall(area, distance - toWall);
        });
    }

    /// Moves the radius towards the mean distance of the walls; all the way at twice the area that is tolerated.
    void shrink(int sphere, const Crowding& crowding)
    {
        constexpr double kToleratedArea = 9.0; // In squared radii.
        PRT& prt = spheres_[sphere];
        const double excess = crowding.area / (kToleratedArea * prt.radius2) - 1.0;
        if (!(excess > 0.0))
            return;

        // The cell weight stays as it was.
        prt.radius += float((crowding.distanceByArea / crowding.area - prt.radius) * std::min(excess, 1.0));
        prt.radius2 = sqr(prt.radius);
        if (!(prt.radius > 0.0f)) // Its centre lies behind the walls of its big neighbours.
            particles_.removeSphere(sphere);
    }

    RenderParticles& particles_;
    CdrArray<PRT>& spheres_;
    ProgressCallback* progress_;
    PTree tree_{spheres_};
    int visited_ = 0; ///< By both passes, for the progress.
};

} // namespace

void ParticleShaderCommon::optimizeSizes(ProgressCallback* progress)
{
    const auto fail = [&](int pass) {
        abort();
        CDRUtils::logMessage("ParticleShaderCommon::optimizeSizes %d out of memory\n", pass);
    };

    OptimizeBubbleSizes optimizer(particles, progress);
    if (!optimizer.removeEnclosed())
        return fail(1);
    if (progress && progress->isAborted())
        return;
    if (!optimizer.shrinkIntersecting())
        fail(2);
}
