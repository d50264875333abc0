// Reading, filtering and sizing the particles of one system.

#include "kutils/seeds.h"
#include "shaders/particles/particle_random.h"
#include "shaders/particles/particle_shader_common.h"

#include <cmath>
#include <optional>

using CDRUtils::Job;
using KUtils::kLargeFloat;
using KUtils::Vector;

namespace {

// Index 2 is z, the axis that `vertoffs` shifts.
constexpr int kVerticalAxis = 2;

/// No ray gets farther than this, and the trees could not square it. False for NaN.
bool isWithinReach(const Vector& v)
{
    // The sum of the components is never less than the length, so it bounds the length without a
    // root: (3, 4, 0) counts as 7, not 5.
    return std::abs(v.x) + std::abs(v.y) + std::abs(v.z) < kLargeFloat;
}

// A particle on its way from the source to the output arrays. Its velocity is not yet scaled, and
// `position` already includes `displacement` once `displace` has run.
struct Particle {
    int32_t id = 0;
    Vector position{};
    float size = 1.0f;
    Vector velocity{};
    Vector displacement{};
};

/// One job's share of a collection run.
class Collector {
public:
    Collector(const ParticleShaderCommon& shader, const VolumeShader& volume, Job& job, const CollectSource& source,
              const CollectSettings& options)
        : shader_(shader), params_(volume.params), velocityWanted_(volume.velocityWanted), job_(job), source_(source),
          options_(options), pass_(CollectPass(job.param))
    {}

    /// The jobs share out the channels, because each may have to be decompressed.
    void prepareSystem() const
    {
        // With two jobs, job 0 takes tasks 0, 2 and 4, and job 1 takes 1 and 3. Jobs beyond the
        // fifth have nothing to prepare.
        const auto isMine = [&](int task) { return task % job_.owner->jobCount == job_.index; };
        const bool variesWeights = options_.pvar != 0.0f && shader_.settings.mode == ParticleMode::Cells;
        HostParticleSystem& system = *source_.system;
        if (isMine(0))
            system.preparePositions(source_.time, *job_.owner);
        if (isMine(1) && !options_.ignoresize)
            system.prepareSizes(source_.time, *job_.owner);
        if (isMine(2) && areVelocitiesWanted())
            system.prepareVelocities(source_.time, *job_.owner);
        // Random numbers are seeded by id, so ids are prepared when one of these draws matters:
        // for thinning out, for sizes or for cell weights.
        if (isMine(3) && (variesWeights || options_.cntmul != 1.0f || options_.szvar != 0.0f))
            system.prepareIds(source_.time);
        if (isMine(4) && options_.szmul_pa)
            system.prepareAges(source_.time);
    }

    /// False when the pass has been aborted.
    bool collect()
    {
        const bool fromRaw = pass_ == CollectPass::RawToRecords;
        withVelocities_ =
            areVelocitiesWanted() && (fromRaw ? !shader_.raw.velocities.empty() : source_.system->hasVelocities());
        // Raw particles were displaced when they were read from the system; doing it again would
        // shift them twice.
        withDisplacements_ = !fromRaw && (source_.displacement || options_.vertoffs != 0.0f);
        // Relies on the two flags set above to know which columns will be filled.
        reserveShare();

        return forEachParticle(job_, [&](int index) {
            const std::optional<Particle> particle = fromRaw ? readRaw(index) : read(index);
            // Leaving a particle out is no failure, so the loop goes on; false is kept for an
            // append that failed.
            if (!particle)
                return true;
            if (pass_ == CollectPass::SystemToRaw)
                return appendRaw(*particle);
            return shader_.settings.mode == ParticleMode::Points ? splitMotionBlur(*particle) : appendSphere(*particle);
        });
    }

    RawParticles raw;
    RenderParticles records;

private:
    bool areVelocitiesWanted() const { return params_.motionBlur || velocityWanted_; }

    /// Growing by quarters would copy every particle four times. Should the guess be refused, the arrays just grow.
    void reserveShare()
    {
        const KUtils::DispensableMemory onlyFaster;
        // A multiplier below 1 thins the particles out, while a larger one adds none in this
        // class: 1000 particles need room for 250 at 0.25, but for 1000 at 3. Points split for
        // motion blur can exceed this.
        const int count = KUtils::saturatingCast(double(job_.rangeCount) * std::min(1.0f, options_.cntmul));
        const auto reserve = [count](auto& column, bool isUsed = true) {
            if (isUsed && count > 0)
                (void)column.reserve(count, true);
        };
        if (pass_ == CollectPass::SystemToRaw) {
            reserve(raw.positions);
            reserve(raw.sizes);
            reserve(raw.ids);
            reserve(raw.velocities, withVelocities_);
        } else {
            const bool makesPoints = shader_.settings.mode == ParticleMode::Points;
            reserve(records.points, makesPoints);
            reserve(records.spheres, !makesPoints);
            reserve(records.velocities, withVelocities_);
            reserve(records.negativeDisplacements, withDisplacements_ && !makesPoints);
        }
    }

    // Position and side of the liquid were tested when the particle came from the system, so just
    // the size is tested here. The place in the raw arrays serves as id, which means that
    // `appendSphere` draws the weight by that place and not by the id of the host.
    std::optional<Particle> readRaw(int index) const
    {
        const RawParticles& all = shader_.raw;
        if (!isSizeWanted(all.sizes[index]))
            return std::nullopt;
        return Particle{index, all.positions[index], all.sizes[index],
                        withVelocities_ ? all.velocities[index] : Vector{}};
    }

    std::optional<Particle> read(int index) const
    {
        const HostParticleSystem& system = *source_.system;
        // With a list of indices, the loop counts places in the list, and the particle's own index
        // has to be looked up.
        if (!source_.indices.empty())
            index = source_.indices[index];

        // Both are fallbacks: the index stands in for an id that the system does not supply, and a
        // position left at NaN fails `isWithinReach`, which drops the particle.
        Particle particle{.id = index, .position = Vector(NAN)};
        system.getId(index, &particle.id);
        const ParticleRandom random{uint32_t(particle.id)};
        // The draw hangs on the id alone, so a particle with the same id gets the same verdict at
        // any time. At a `cntmul` of 0.3, a draw of 0.2 stays and one of 0.7 goes.
        if (random.keep() > options_.cntmul)
            return std::nullopt;

        system.getPosition(index, &particle.position);
        particle.size = readSize(index, random);
        // The side of the liquid is judged at the position before displacement.
        if (!isWithinReach(particle.position) || !isSizeWanted(particle.size) || !isOnWantedSide(particle.position))
            return std::nullopt;
        if (withDisplacements_ && !displace(particle))
            return std::nullopt;

        if (withVelocities_) {
            system.getVelocity(index, &particle.velocity);
            // Tested after scaling, because the scaled velocity is what the records receive. One
            // that is too large or NaN becomes zero, and the particle itself stays.
            if (!isWithinReach(particle.velocity * params_.velocityScale))
                particle.velocity = {};
        }
        return particle;
    }

    // A stored size of 2 with multiplier 1.5 and `szadd` 0.5 gives 3.5. With `ignoresize` the
    // result is 1.5, as `szadd` is left out too.
    float readSize(int index, const ParticleRandom& random) const
    {
        const CDRUtils::CdrArray<float>& table = shader_.sizeByAge;
        float multiplier = options_.szmul;
        // The table replaces `szmul` and does not multiply it; without an age `szmul` stands. Ages
        // outside the table take its nearest end: 250 in a table of 100 entries reads entry 99.
        if (float age; options_.szmul_pa && !table.empty() && source_.system->getAge(index, &age))
            multiplier = table[std::clamp(KUtils::saturatingCast(age), 0, table.count() - 1)];

        float size = multiplier;
        if (!options_.ignoresize) {
            float stored = 1.0f;
            source_.system->getSize(index, &stored);
            size = stored * multiplier + options_.szadd;
        }
        // Applies to the finished size, `szadd` included: with `szvar` 0.5, `szdist` 2 and a draw
        // of 0.5, the factor is 1.125.
        if (options_.szvar != 0.0f)
            size *= 1.0f + options_.szvar * std::pow(random.size(), options_.szdist);
        return size;
    }

    bool isSizeWanted(float size) const
    {
        constexpr float kSmallestSize = 1e-18f;
        // A size equal to the limit counts as up to it. At a limit of 2, `OnlyUpToSizeLimit` drops
        // size 3 and `OnlyAboveSizeLimit` drops size 2. With both flags set nothing passes.
        const ParticleFlag excludedBy =
            size > options_.szlimit ? ParticleFlag::OnlyUpToSizeLimit : ParticleFlag::OnlyAboveSizeLimit;
        // NaN fails the first comparison and is dropped.
        return size >= kSmallestSize && size < kLargeFloat && !shader_.settings.flags.has(excludedBy);
    }

    bool isOnWantedSide(const Vector& position) const
    {
        using enum ParticleFlag;
        const ParticleLiquid& liquid = shader_.liquid;
        const ParticleFlags flags = shader_.settings.flags;
        if (!liquid.volume || !flags.hasAny({DropInsideLiquid, DropOutsideLiquid}))
            return true;
        const bool inside = liquid.volume->isPointInside(liquid.frame, position, 0.0f);
        // Each flag drops the particles on its own side, so both together drop every one.
        return !flags.has(inside ? DropInsideLiquid : DropOutsideLiquid);
    }

    /// False when that throws the particle out of the scene.
    bool displace(Particle& particle) const
    {
        if (const HostDisplacement* surface = source_.displacement) {
            // The surface is sampled in its own space, and the rotation turns the result back.
            particle.displacement =
                surface->rotation * surface->sample(kVerticalAxis, surface->transform * particle.position,
                                                    HostDisplacement::kDefaultSampleOption, job_.index);
            particle.position += particle.displacement;
        }
        // Not added to `displacement`, so the negative displacement in the records takes back the
        // surface's part but not this offset.
        particle.position[kVerticalAxis] += options_.vertoffs;
        return isWithinReach(particle.position);
    }

    bool appendRaw(const Particle& particle)
    {
        constexpr float kRoomPerRadius = 1.1f;
        // The box leaves a tenth more room than the radius: a particle of size 2 adds 2.2 around
        // its position.
        raw.box += KUtils::Box::around(particle.position, kRoomPerRadius * particle.size);
        // The velocity goes in unscaled, because the pass that turns raw particles into records
        // applies the scale. A failed append can leave the columns at different lengths, so the
        // job must stop there.
        return raw.positions.append(particle.position) && raw.sizes.append(particle.size) &&
               raw.ids.append(particle.id) && (!withVelocities_ || raw.velocities.append(particle.velocity));
    }

    bool appendSphere(const Particle& particle)
    {
        const float radius = particle.size;
        // Radius 2 with `pvar` 0.5 and a draw of 0.4 gives weight 2.4; the radius itself does not
        // change.
        const float weight = radius * (1.0f + options_.pvar * ParticleRandom{uint32_t(particle.id)}.weight());
        return records.spheres.append({particle.position, radius, radius * radius, weight}) &&
               (!withVelocities_ || records.velocities.append(particle.velocity * params_.velocityScale)) &&
               (!withDisplacements_ || records.negativeDisplacements.append(-particle.displacement));
    }

    // Expects a velocity that is already scaled, unlike `appendSphere`.
    bool appendPoint(const Vector& position, float size, const Vector& velocity)
    {
        return records.points.append({position, size}) && (!withVelocities_ || records.velocities.append(velocity));
    }

    /// A point that travels far during the shutter becomes several smaller ones, of the same total area, each at a
    /// random place in its own stretch of the path.
    bool splitMotionBlur(const Particle& particle)
    {
        const Vector velocity = particle.velocity * params_.velocityScale;
        const Vector travel = velocity * params_.shutterLength;
        const float steps = params_.motionBlur && options_.mblimit > 1 ? travel.length() / options_.mbstep : 0.0f;
        // Written as a negation so that NaN, as from a step of zero without travel, gives a single
        // point.
        if (!(steps >= 1.0f))
            return appendPoint(particle.position, particle.size, velocity);

        // A travel of 10 with `mbstep` 3 gives 3 whole steps and so 4 copies; an `mblimit` of 3
        // holds it to 3.
        const int copies = std::min(KUtils::saturatingCast(steps), options_.mblimit - 1) + 1;
        // Area goes with the square of the size, so 4 copies of half the size cover as much as the
        // one.
        const float size = particle.size / std::sqrt(float(copies));
        // The path is centred on the position, moved by the shutter offset.
        const Vector start = particle.position + velocity * params_.shutterOffset - travel / 2.0f;
        for (int copy = 0; copy < copies; ++copy) {
            // Copy 2 of 4 lands between a half and three quarters of the path.
            const float along = KUtils::nextUnitRandom(blurSeed_) + float(copy);
            if (!appendPoint(start + travel * along / float(copies), size, velocity))
                return false;
        }
        return true;
    }

    const ParticleShaderCommon& shader_;
    const VolumeShaderParams& params_;
    const bool velocityWanted_;
    Job& job_;
    const CollectSource& source_;
    const CollectSettings& options_;
    const CollectPass pass_;
    bool withVelocities_ = false;
    bool withDisplacements_ = false;
    uint32_t blurSeed_ = 953474; ///< The same in every job, so streaks differ with the number of jobs.
};

} // namespace

// Each job gathers into arrays of its own and merges them at the end, so the particle loop appends
// without locking.
void ParticleShaderCommon::collectParticles(Job& job, const CollectSource& source, const CollectSettings& options)
{
    const auto pass = CollectPass(job.param);
    Collector collector(*this, volume_, job, source, options);
    if (pass != CollectPass::RawToRecords) {
        collector.prepareSystem();
        // Every job reads channels that others prepare, so none may start collecting before all
        // have arrived.
        if (barrier())
            return;
    }
    // A job that was stopped merges nothing, as its columns may differ in length.
    if (!collector.collect())
        return;

    if (pass == CollectPass::SystemToRaw)
        merge_.merge(job, raw, collector.raw);
    else
        merge_.merge(job, particles, collector.records);
}
