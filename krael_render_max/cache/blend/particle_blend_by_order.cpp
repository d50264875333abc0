/*
 * Blends two frames' particle systems by picking whole particles instead of averaging their
 * values. A number derived from each ID is compared with the weight, and the two shares choose
 * oppositely, so an ID found in both frames is taken from just one. Both shares are counted first,
 * which sizes the output, and then copied channel by channel, the earlier frame's ahead of the
 * later one's.
 */
#include "cache/blend/particle_blend.h"
#include "cache/blend/particle_pairs.h"

#include <cstring>
#include <span>

using KUtils::Transform;
using KUtils::Vector;

namespace {

/// The particles that one of the two systems contributes.
class Share {
public:
    /// `isLater` takes the particles that the earlier frame's share leaves out.
    Share(CindraFramePartSys& system, float weight, bool isLater) : weight_(weight), isLater_(isLater)
    {
        // Without IDs the span stays empty, and the share counts and copies nothing.
        if (const int64_t* ids = particleValues<int64_t>(system, ParticleChannels::Id))
            ids_ = {ids, size_t(system.count)};
        count_ = std::ranges::count_if(ids_, [this](int64_t id) { return keeps(id); });
    }

    int64_t count() const { return count_; }

    /// Copies the values of the kept particles, and returns the end of the output.
    char* copy(const char* values, size_t bytesEach, char* out) const
    {
        for (const int64_t id : ids_) {
            if (keeps(id)) {
                std::memcpy(out, values, bytesEach);
                out += bytesEach;
            }
            // Dropped particles are stepped over too, which keeps `values` level with the IDs. The
            // same test in the same order for each channel gives a particle one index throughout
            // the output.
            values += bytesEach;
        }
        return out;
    }

private:
    // With weight 0.25, a selection value of 0.4 is kept by the earlier share (false == false) and
    // dropped by the later one (false == true).
    bool keeps(int64_t id) const { return (particleSelectionValue(id) <= weight_) == isLater_; }

    std::span<const int64_t> ids_;
    float weight_;
    bool isLater_;
    int64_t count_;
};

void moveToGrid(std::span<Vector> positions, const Transform& from, const Transform& to)
{
    const Transform mapping = voxelMapping(from, to);
    for (Vector& position : positions)
        position = mapping * position;
}

} // namespace

void blendParticleSystemsByOrder(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b,
                                 CindraFrameData& blended, float weight)
{
    const Transform gridA = unturnedGridTransform(a);
    const Transform gridB = unturnedGridTransform(b);

    const auto blendSystem = [&](CindraFramePartSys& ofA, CindraFramePartSys& ofB, CindraFramePartSys& out) {
        const Share shareA(ofA, weight, false);
        const Share shareB(ofB, weight, true);
        // Summed in 64 bits, so that the check comes before the narrowing. On failure `out` keeps
        // the count of 0 from checkBlendChannel().
        if (shareA.count() + shareB.count() > INT32_MAX)
            return logBlendedChannelFailure(ParticleChannels::Id);
        out.count = int32_t(shareA.count() + shareB.count());
        out.systemValue = ofA.systemValue;

        // The viscosity, the last channel, has never been carried through a loop's joint.
        for (int channel = 0; channel < ParticleChannels::Viscosity && out.count > 0; ++channel) {
            const char* inA = particleValues<char>(ofA, channel);
            const char* inB = inA ? particleValues<char>(ofB, channel) : nullptr;
            // A channel that either system lacks is left out of the result, mask bit included.
            void* values = inB ? allocBlendedChannel(out, channel) : nullptr;
            if (!values)
                continue;

            const size_t bytesEach = channelComponentCount(channel) * sizeof(int32_t);
            shareB.copy(inB, bytesEach, shareA.copy(inA, bytesEach, static_cast<char*>(values)));

            if (channel == ParticleChannels::Position && gridA != gridB) {
                const std::span positions(static_cast<Vector*>(values), size_t(out.count));
                moveToGrid(positions.first(shareA.count()), gridA, blended.gridTransform);
                moveToGrid(positions.last(shareB.count()), gridB, blended.gridTransform);
            }
        }
    };
    forEachSystemPair(result, a, b, blended, blendSystem);
}
