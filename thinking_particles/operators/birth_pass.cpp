// One step of the Birth operator. It stays serial: the order in which it draws random numbers decides which particles
// existing scenes get.
#include "cache/frame_data.h"
#include "kutils/numeric.h"
#include "maxsdk/core.h"
#include "thinking_particles/operators/birth.h"
#include "thinking_particles/operators/birth_weights.h"
#include "thinking_particles/operators/frame_access.h"

#include <algorithm>
#include <optional>

struct ThinkingParticleBirth::Pass {
    InOutNode& node;
    DYN& dyn;
    CindraFrameData* frame;
    BirthWeights weights;
    float acceptance = 1.0f;        ///< Scales every candidate's chance.
    std::optional<float> allowance; ///< With a rate per second: the births that are due. May be negative, or huge.
    CDRUtils::CdrArray<Point3> candidates; ///< In world space.

    Pass(InOutNode& node, DYN& dyn, CindraFrameData* frame) : node(node), dyn(dyn), frame(frame) {}

    /// How many of `available` candidates may be born.
    int admitted(int64_t available) const
    {
        const int most = int(std::min<int64_t>(available, INT32_MAX));
        return allowance ? std::clamp(KUtils::saturatingCast(*allowance), 0, std::max(most, 0)) : most;
    }
};

/// What new particles get. Each value may be lowered at random by up to its variation, a fraction.
struct ThinkingParticleBirth::Traits {
    float life; ///< In ticks.
    float lifeVariation;
    float size;
    float sizeVariation;
    float mass;
    float massVariation;
};

void ThinkingParticleBirth::runPass(InOutNode& node, DYN& dyn)
{
    INode* const simulator = simulatorNode();
    if (!simulator || !downstream_ || !isSwitchedOn(InOn, node, dyn))
        return;

    if (random_.needsSeed()) {
        int seed = block_->GetInt(BirthParams::Seed);
        overrideByInput(seed, InSeed, node, dyn);
        random_.seed(seed);
    }

    Pass pass(node, dyn, getCachedFrame(dyn.time, simulator));
    if (!pass.frame || !readRate(pass) || !pass.weights.load(*block_, pass.frame, dyn.time))
        return;
    space_.update(simulator->GetObjectTM(dyn.time), *pass.frame);
    if (collectCandidates(pass))
        giveBirth(pass);

    announce(kNoParticle, node, dyn);
    downstream_->Clear();
}

bool ThinkingParticleBirth::readRate(Pass& pass)
{
    const auto kind = BirthParams::RateKind(block_->GetInt(BirthParams::RateType, pass.dyn.time));
    const bool perSecond = kind == BirthParams::RateKind::PerSecond;
    float rate = block_->GetFloat(perSecond ? BirthParams::RatePerSecond : BirthParams::RatePercent, pass.dyn.time);
    if (!overrideByInput(rate, InRate, pass.node, pass.dyn))
        return false;

    if (perSecond)
        pass.allowance = rate * float(pass.dyn.elapsed) * (1.0f / float(kTicksPerSecond)) - float(animationCounter_);
    else
        pass.acceptance = rate * 0.01f;
    return true;
}

/// False when memory runs out.
bool ThinkingParticleBirth::collectCandidates(Pass& pass)
{
    if (pass.node.IsInputConnected(InPosition)) {
        Point3 position;
        return !pass.node.GetInValue(InPosition, &position, pass.dyn) ||
               addBirthCandidate(pass, space_.toGrid(position), false);
    }
    if (pass.node.IsInputConnected(InParticle)) {
        int parent = kNoParticle;
        return !pass.node.GetInValue(InParticle, &parent, pass.dyn) || parent < 0 ||
               addBirthCandidate(pass, space_.toGrid(pass.dyn.masterSystem->Position(parent)), false);
    }
    return scanCells(pass);
}

bool ThinkingParticleBirth::scanCells(Pass& pass)
{
    const CDRUtils::Vec3i size = pass.frame->resolution;
    if (pass.allowance && !pass.candidates.reserve(pass.admitted(cellCount(size))))
        return false;

    for (int z = 0; z < size.z; ++z) {
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                if (!addBirthCandidate(pass, {float(x), float(y), float(z)}, true))
                    return false;
            }
        }
    }
    return true;
}

bool ThinkingParticleBirth::addBirthCandidate(Pass& pass, Point3 gridPosition, bool jitter)
{
    // A draw of exactly 0 passes even at weight 0.
    if (const float chance = pass.weights.at(gridPosition) * pass.acceptance; !(random_.next() <= chance))
        return true;

    if (jitter) {
        for (const int axis : {2, 1, 0})
            gridPosition[axis] = gridPosition[axis] + random_.next() - 0.5f;
    }
    return pass.candidates.append(space_.toWorld(gridPosition));
}

ThinkingParticleBirth::Traits ThinkingParticleBirth::readTraits(InOutNode& node, DYN& dyn) const
{
    const auto read = [&](BirthParams::Id parameter, Input input) {
        float value = block_->GetFloat(parameter, dyn.time);
        overrideByInput(value, input, node, dyn);
        return value;
    };

    int frames = block_->GetInt(BirthParams::Lifespan, dyn.time);
    overrideByInput(frames, InLifespan, node, dyn);
    return {
        .life = float(KUtils::saturatingCast(double(frames) * GetTicksPerFrame())),
        .lifeVariation = read(BirthParams::LifespanVariation, InLifespanVariation) * 0.01f,
        .size = read(BirthParams::Size, InSize),
        .sizeVariation = read(BirthParams::SizeVariation, InSizeVariation) * 0.01f,
        .mass = read(BirthParams::Mass, InMass),
        .massVariation = read(BirthParams::MassVariation, InMassVariation) * 0.01f,
    };
}

void ThinkingParticleBirth::giveBirth(Pass& pass)
{
    const int available = pass.candidates.count();
    const int count = pass.admitted(available);
    CDRUtils::CdrArray<int> particles;
    const bool created =
        count > 0 && particles.setExactSize(count) && pass.dyn.CreateParticles(count, particles.data());
    // Also when none is born: reading an input runs the operator wired to it, and that one's state, and so the
    // particles of later steps, depend on its running in every step.
    const Traits traits = readTraits(pass.node, pass.dyn);
    if (!created)
        return;

    // Too many candidates are thinned out evenly, so that the births still spread over the whole grid.
    const float stride = count < available ? float(available) / *pass.allowance : 1.0f;
    for (int index = 0; index < count; ++index) {
        const int chosen =
            count < available ? std::min(KUtils::saturatingCast(float(index) * stride), available - 1) : index;
        setUpParticle(particles[index], pass.candidates[chosen], traits, *pass.dyn.masterSystem);
        frameCounter_ += frameCounter_ < INT32_MAX;
        animationCounter_ += animationCounter_ < INT32_MAX;
        announce(particles[index], pass.node, pass.dyn);
        downstream_->Calculate(pass.dyn);
    }
}

void ThinkingParticleBirth::setUpParticle(int particle, const Point3& position, const Traits& traits,
                                          MasterSystem& particles)
{
    particles.SetPosition(particle, position);
    particles.SetLife(particle,
                      KUtils::saturatingCast(traits.life - random_.next() * traits.life * traits.lifeVariation));
    particles.SetSize(particle, traits.size - random_.next() * traits.sizeVariation * traits.size);
    particles.SetMass(particle, traits.mass - random_.next() * traits.massVariation * traits.mass);
    if (group_)
        particles.SetGroup(particle, group_);
}

/// Puts `particle` on the outputs, and whatever is wired to them on the list of operators to run.
void ThinkingParticleBirth::announce(int particle, InOutNode& node, DYN& dyn)
{
    bornParticle_ = particle;
    dyn.calculateList = downstream_.get();
    node.SetOutReCalculate(kAllOutputs, dyn);
}
