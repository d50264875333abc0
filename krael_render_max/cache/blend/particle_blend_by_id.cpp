#include "cache/blend/particle_blend.h"
#include "cache/blend/particle_pairs.h"
#include "kutils/numeric.h"

using KUtils::Vector;

namespace {

constexpr int kAbsent = -1;

/// A blended particle's index in each frame. At most one of the two is kAbsent.
struct Match {
    int a, b;
};

using Matches = CDRUtils::CdrArray<Match, int64_t>;

/// Steps through the particles of a system by ascending ID. Its ID order must have been built.
class IdCursor {
public:
    explicit IdCursor(CindraFramePartSys& system)
        : ids_(particleValues<int64_t>(system, ParticleChannels::Id)),
          order_(system.idOrder.empty() ? nullptr : system.idOrder.begin()), count_(system.count)
    {}

    bool done() const { return rank_ >= count_; }
    int64_t id() const { return ids_[particle()]; }

    /// Returns the current particle and moves on.
    int take()
    {
        const int current = particle();
        ++rank_;
        return current;
    }

private:
    int particle() const { return order_ ? order_[rank_] : rank_; }

    const int64_t* ids_;
    const int* order_;
    int count_;
    int rank_ = 0;
};

/// Lists the particles of the blend by ascending ID. False when memory runs out.
bool matchParticles(CindraFramePartSys& a, CindraFramePartSys& b, float weight, Matches& matches)
{
    if (!matches.setExactSize(int64_t(a.count) + b.count))
        return false;

    // A particle of one frame only would hang in the air without a velocity to move it.
    const bool keepsSingles = a.hasChannel(ParticleChannels::Velocity) && b.hasChannel(ParticleChannels::Velocity);
    int64_t count = 0;
    for (IdCursor inA(a), inB(b); !inA.done() || !inB.done();) {
        const bool takesA = inB.done() || (!inA.done() && inA.id() <= inB.id());
        const bool takesB = inA.done() || (!inB.done() && inB.id() <= inA.id());
        const float selection = particleSelectionValue(takesA ? inA.id() : inB.id());
        const Match match = {takesA ? inA.take() : kAbsent, takesB ? inB.take() : kAbsent};

        if ((takesA && takesB) || (keepsSingles && selection >= (takesA ? weight : 1.0f - weight)))
            matches[count++] = match;
    }
    matches.truncate(count);
    return count <= INT32_MAX;
}

/// Where the particles of one frame are, and where they would be at the time of the other frame.
class ParticlePaths {
public:
    /// How the time runs from this frame to the other.
    struct Timing {
        float direction;     ///< 1 when the other frame comes later in the simulation, else -1.
        float frameTime;     ///< Turns a velocity into the way between the frames.
        bool singlesAreBorn; ///< Particles that the other frame lacks were born since, rather than died.
        double duration;
        double elapsed; ///< At the time of the blend.
    };

    ParticlePaths(CindraFramePartSys& system, const CDRUtils::Vec3i& gridOffset, const Timing& timing)
        : positions_(particleValues<Vector>(system, ParticleChannels::Position)),
          velocities_(particleValues<Vector>(system, ParticleChannels::Velocity)),
          ages_(timing.singlesAreBorn ? particleValues<float>(system, ParticleChannels::Age) : nullptr),
          gridOffset_(gridOffset.toVector()), timing_(timing)
    {}

    /// In the blended grid, here and below.
    Vector position(int particle) const { return positions_[particle] - gridOffset_; }

    Vector extrapolated(int particle) const
    {
        if (!velocities_)
            return position(particle);

        float time = timing_.frameTime;
        if (ages_) {
            // A newborn goes back no further than to its birthplace, and waits when it is not born yet.
            time = ages_[particle];
            if (timing_.duration - time > timing_.elapsed)
                return position(particle);
        }
        return position(particle) + velocities_[particle] * (timing_.direction * time);
    }

private:
    const Vector* positions_;
    const Vector* velocities_;
    const float* ages_;
    Vector gridOffset_;
    Timing timing_;
};

class SystemBlender {
public:
    SystemBlender(const CindraFrameData& frameA, const CindraFrameData& frameB, float weight,
                  const BlendPlacement& placement)
        : weight_(weight), placement_(placement)
    {
        const float direction = frameA.params.stepNumber > frameB.params.stepNumber ? -1.0f : 1.0f;
        const bool bornInB = frameA.params.stepNumber < frameB.params.stepNumber;
        const double duration = std::abs(frameB.params.time - frameA.params.time);
        timingA_ = {direction, frameA.velocityScale, !bornInB, duration, duration * weight};
        timingB_ = {-direction, frameA.velocityScale, bornInB, duration, duration * weight};
    }

    void operator()(CindraFramePartSys& a, CindraFramePartSys& b, CindraFramePartSys& blended)
    {
        if (!a.buildIdOrder() || !b.buildIdOrder())
            return;
        if (!matchParticles(a, b, weight_, matches_))
            return logBlendedChannelFailure(ParticleChannels::Id);

        blended.count = int32_t(matches_.count());
        blended.systemValue = a.systemValue;
        for (int channel = 0; channel < ParticleChannels::kCount && blended.count > 0; ++channel)
            blendChannel(a, b, blended, channel);
    }

private:
    void blendChannel(CindraFramePartSys& a, CindraFramePartSys& b, CindraFramePartSys& blended, int channel) const
    {
        using namespace ParticleChannels;
        if (!a.hasChannel(channel) || !b.hasChannel(channel))
            return;
        const void* inA = a.getChannelData(channel, true);
        const void* inB = b.getChannelData(channel, true);
        void* out = inA && inB ? allocBlendedChannel(blended, channel) : nullptr;
        if (!out)
            return;

        if (channel == Position)
            blendPositions(a, b, static_cast<Vector*>(out));
        else if (channel == Id)
            copyNearer<int64_t>(inA, inB, out);
        else if (channel >= FirstInteger && channel <= LastInteger)
            copyNearer<int32_t>(inA, inB, out);
        else if (channelComponentCount(channel) == 3)
            interpolate<Vector>(inA, inB, out);
        else
            interpolate<float>(inA, inB, out);
    }

    void blendPositions(CindraFramePartSys& a, CindraFramePartSys& b, Vector* out) const
    {
        const ParticlePaths pathsA(a, placement_.offsetA, timingA_);
        const ParticlePaths pathsB(b, placement_.offsetB, timingB_);
        for (const Match& match : matches_) {
            const Vector from = match.a != kAbsent ? pathsA.position(match.a) : pathsB.extrapolated(match.b);
            const Vector to = match.b != kAbsent ? pathsB.position(match.b) : pathsA.extrapolated(match.a);
            *out++ = KUtils::lerp(from, to, weight_);
        }
    }

    template <class T>
    void interpolate(const void* inA, const void* inB, void* out) const
    {
        combine<T>(inA, inB, out, [&](const T& a, const T& b) { return KUtils::lerp(a, b, weight_); });
    }

    /// For values that have nothing in between.
    template <class T>
    void copyNearer(const void* inA, const void* inB, void* out) const
    {
        combine<T>(inA, inB, out, [&](T a, T b) { return weight_ < 0.5f ? a : b; });
    }

    /// A particle of one frame only stands in for its missing partner.
    template <class T, class Mix>
    void combine(const void* inA, const void* inB, void* out, Mix&& mix) const
    {
        const T* a = static_cast<const T*>(inA);
        const T* b = static_cast<const T*>(inB);
        std::transform(matches_.begin(), matches_.end(), static_cast<T*>(out), [&](const Match& match) {
            return mix(match.a != kAbsent ? a[match.a] : b[match.b], match.b != kAbsent ? b[match.b] : a[match.a]);
        });
    }

    float weight_;
    const BlendPlacement& placement_;
    ParticlePaths::Timing timingA_;
    ParticlePaths::Timing timingB_;
    Matches matches_;
};

} // namespace

void blendParticleSystemsById(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                              float weight, const BlendPlacement& placement)
{
    forEachSystemPair(result, a, b, blended, SystemBlender(a, b, weight, placement));
}
