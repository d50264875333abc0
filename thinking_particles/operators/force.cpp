/*
 * Blends each particle's velocity with the flow sampled from the simulation grid, and can also
 * turn or delete the particle. The host calls `Calculate` for one particle at a time, so whatever
 * is the same for all particles of a moment is read once into `setting_` and `space_` and reused
 * until the time, the parameters or the cached frames change. `push` then does the work for the
 * single particle. Random numbers run on across steps: a restart message only marks the generator,
 * and a later `Calculate` seeds it.
 */
#include "thinking_particles/operators/force.h"

#include "cache/frame_data.h"
#include "kutils/numeric.h"
#include "maxsdk/node.h"
#include "thinking_particles/operators/frame_access.h"
#include "thinking_particles/operators/parameter_defs.h"

#include <cmath>

namespace {

using Force = ThinkingParticleForce;
using namespace ParameterDefs;

// The order must match `Input`, which counts the two built-in ports first: On is 0 and Time is 1,
// so "Particle" is 2.
constexpr SimulatorOperator::Port kInputs[] = {
    {TEXT("Particle"), PortType::Particle, PortStyle::RequiredInput},
    {TEXT("Influence"), PortType::Float, PortStyle::Input},
    {TEXT("Seed"), PortType::Int, PortStyle::Input},
};

constexpr BlockID kBlockId = 0x1438; ///< Saved in scene files.

const ParamBlockDesc2 parameters(
    kBlockId,
    {
        SimulatorOperator::nodeParameter("Parameters"),
        animatable("Influence", floatSpinner(Force::Influence, "influence", 100.0f, kPercent, IDC_INFLUENCE_EDIT,
                                             IDC_INFLUENCE_SPIN)),
        animatable("Influence", floatSpinner(Force::InfluenceVariation, "influence variation", 0.0f, kPercent,
                                             IDC_INFLUENCE_VARIATION_EDIT, IDC_INFLUENCE_VARIATION_SPIN)),
        seedSpinner(Force::Seed),
        checkBox(Force::IgnorePlaySpeed, "ignore_play_speed", false, IDC_IGNORE_TIME_SCALE, "Parameters"),
        checkBox(Force::Rotate, "rotate", true, IDC_AFFECT_ORIENTATION, "Parameters"),
        checkBox(Force::DeleteOutside, "delete_outside", false, IDC_DELETE_OUTSIDE,
                 "Delete particles Outside the Grid"),
    },
    "Parameters");

/// The velocity scale of a cache played at its own speed. Not quite 1/30; existing scenes were made with this.
constexpr float kNominalVelocityScale = 0.03333f;

/// The moment of inertia of a solid unit sphere, for each unit of mass.
constexpr float kSphereInertia = 0.4f;
constexpr float kSmallestTurn = 1e-6f;

/// The faces belong to the box.
bool contains(const Box3& box, const Point3& p)
{
    return p.x >= box.pmin.x && p.y >= box.pmin.y && p.z >= box.pmin.z && p.x <= box.pmax.x && p.y <= box.pmax.y &&
           p.z <= box.pmax.z;
}

} // namespace

// Constant-initialised, so it is ready before dynamic initialisers run. That is why it takes only
// the address of `parameters` and reads nothing from it.
constinit OperatorDesc ThinkingParticleForce::descriptor({
    .classId = {0x155A4C21, 0xB72D7471},
    .name = TEXT("CindraFX TP Force"),
    .internalName = TEXT("OP_CindraTPForce"),
    .dialogId = IDD_FORCE,
    .parameters = &parameters,
    .create = []() -> ReferenceTarget* { return new ThinkingParticleForce; },
});

ThinkingParticleForce::ThinkingParticleForce() : SimulatorOperator(descriptor, kInputs, {}) {}

int ThinkingParticleForce::EnumDyn(InOutNode*, DynMessage message, void*)
{
    // Only a mark, because the seed may come from an input port, which can be read only with the
    // `DYN` that `Calculate` receives.
    if (message == DynMessage::Restart)
        random_.restart();
    return 0;
}

// Refills everything that depends on the time. Without a frame it stops early and leaves the
// defaults, and `Calculate` then skips `push`.
void ThinkingParticleForce::readSetting(TimeValue time)
{
    INode* const simulator = simulatorNode();
    CindraFrameData* const frame = getCachedFrame(time, simulator);
    // Set before the frame is checked, so that a missing frame is remembered for this time as well
    // and not looked up again for each particle.
    validity_ = {time, time};
    setting_ = {};
    // Derived from the old velocity scale. Left in place, it would be reused whenever the new step
    // has the same length.
    stepScale_ = {};
    // Read after `getCachedFrame`, which can itself advance the epoch while it moves to a new
    // time. An earlier reading would look outdated at the next particle.
    setting_.epoch = cachedFramesEpoch;
    setting_.hasSimulator = simulator != nullptr;
    setting_.frame = frame;
    if (!frame)
        return;

    theFrameLoader->getBoundingBox(setting_.box, frame, 0);
    space_.update(simulator->GetObjectTM(time), *frame);
    setting_.velocityScale = block_->GetInt(IgnorePlaySpeed, time) ? kNominalVelocityScale : frame->velocityScale;
    setting_.influence = block_->GetFloat(Influence, 0); // At time 0: keys here have never counted.
    setting_.influenceVariation = block_->GetFloat(InfluenceVariation, time);
    setting_.rotate = block_->GetInt(Rotate) != 0;
    setting_.deleteOutside = block_->GetInt(DeleteOutside) != 0;
}

// The velocity channels must have been decompressed before this is called; `push` sees to that.
inline bool ThinkingParticleForce::sampleVelocity(const Point3& position, Point3& velocity) const
{
    float v[3] = {};
    const int sampled = theFrameLoader->sampleChannel(setting_.frame, &position, GridChannels::ChVelX, 3, v);
    velocity = space_.directionToWorld({v[0], v[1], v[2]});
    return sampled != 0;
}

/// Always draws one random number.
inline float ThinkingParticleForce::drawBlend(InOutNode& node, DYN& dyn)
{
    float influence = setting_.influence;
    overrideByInput(influence, InInfluence, node, dyn);
    influence *= 0.01f;
    // Variation only ever weakens the influence. With 80 % influence, 50 % variation and a draw of
    // 0.5, the result is 0.8 - 0.5 * 0.5 * 0.8 = 0.6.
    influence -= random_.next() * setting_.influenceVariation * 0.01f * influence;

    // Without variation, one power serves all particles.
    if (influence != lastBlend_.influence || dyn.step != lastBlend_.step) {
        // Influence is a share per second, so what is kept shrinks by a power of the step's
        // length. At 0.75, a half-second step keeps 0.25 ^ 0.5 = 0.5, and two of them keep 0.25,
        // the same as one whole second.
        const float kept = 1.0f - KUtils::clampSafe(influence, 0.0f, 1.0f);
        lastBlend_ = {influence, dyn.step, 1.0f - std::pow(kept, float(dyn.step) / float(kTicksPerSecond))};
    }
    return lastBlend_.share;
}

/// The same for every particle of a step; a division for each would cost more than the rest of the blend.
inline float ThinkingParticleForce::velocityScalePerTick(TimeValue step)
{
    // `step` must not be 0. `push` returns before that case, so an emptied `stepScale_`, whose
    // step is 0, never matches.
    if (step != stepScale_.step)
        stepScale_ = {step, setting_.velocityScale / float(step)};
    return stepScale_.perTick;
}

/// Inlined into the one caller: particles pass here one at a time.
[[gnu::always_inline]] inline void ThinkingParticleForce::push(int particle, InOutNode& node, DYN& dyn)
{
    MasterSystem& particles = *dyn.masterSystem;
    const Point3 position = space_.toGrid(particles.Position(particle));
    // The box is in grid coordinates, hence the conversion first. Particles outside draw no random
    // number, and at time 0 they are spared from deletion.
    if (!contains(setting_.box, position)) {
        if (setting_.deleteOutside && dyn.time != 0)
            particles.Die(particle);
        return;
    }

    // Drawn before the test for an empty step, so that such a step still advances the random
    // sequence.
    const float blend = drawBlend(node, dyn);
    if (dyn.step == 0)
        return;
    // Decompression waits for the first particle that needs it, and happens once per setting.
    if (!std::exchange(setting_.velocityPrepared, true))
        prepareVector(setting_.frame, GridChannels::ChVelX);

    // A linear mix: with a blend of 0.25, an old velocity of 4 and a scaled flow of 8 give 3 + 2 =
    // 5.
    const Point3 kept = particles.Velocity(particle) * (1.0f - blend);
    Point3 flow;
    sampleVelocity(position, flow);
    particles.SetVelocity(particle, flow * velocityScalePerTick(dyn.step) * blend + kept);
    // `flow` goes in unscaled, because `curlSum` subtracts it from neighbouring samples that are
    // unscaled too.
    if (setting_.rotate)
        turn(particle, curlSum(position, flow), blend, dyn);
}

bool ThinkingParticleForce::Calculate(int, void*, InOutNode* node, DYN& dyn)
{
    int particle = kNoParticle;
    if (!isSwitchedOn(InOn, *node, dyn) || !readRequiredInput(particle, InParticle, *node, dyn) || particle < 0)
        return true;
    // `validity_` is also emptied by the base class when a parameter or the block changes. The
    // epoch catches frames released in the meantime, whose pointer must not be used.
    if (!validity_.InInterval(dyn.time) || setting_.epoch != cachedFramesEpoch)
        readSetting(dyn.time);

    // Without a simulator the seeding stays pending. A connected Seed port takes precedence over
    // the parameter.
    if (random_.needsSeed() && setting_.hasSimulator) {
        int seed = block_->GetInt(Seed);
        overrideByInput(seed, InSeed, *node, dyn);
        random_.seed(seed);
    }
    if (setting_.frame)
        push(particle, *node, dyn);
    return true;
}

/// Offset cross velocity difference, summed over the six neighbours. It grows with the cell size, as scenes expect.
Point3 ThinkingParticleForce::curlSum(const Point3& position, const Point3& velocity) const
{
    Point3 sum;
    for (int side = 0; side < 6; ++side) {
        Point3 offset;
        // Sides 0 to 2 step forward along x, y and z, and 3 to 5 step back; side 4 gives (0, -1,
        // 0). Neighbours outside the box add nothing to the sum.
        offset[side % 3] = side < 3 ? 1.0f : -1.0f;
        if (Point3 there; contains(setting_.box, position + offset) && sampleVelocity(position + offset, there))
            sum += CrossProd(space_.directionToWorld(offset), there - velocity);
    }
    return sum;
}

// The length of `spin` is the full angle and its direction the axis. With mass 2 the inertia is
// 0.8, so a curl of length 1.6 over half a second gives an angle of 1, of which `blend` is
// applied.
void ThinkingParticleForce::turn(int particle, const Point3& curl, float blend, const DYN& dyn) const
{
    MasterSystem& particles = *dyn.masterSystem;
    const float inertia = kSphereInertia * particles.Mass(particle);
    if (inertia == 0.0f)
        return;

    const Point3 spin = curl * float(dyn.step) * (1.0f / float(kTicksPerSecond)) / inertia;
    const float angle = Length(spin);
    // Dividing by the angle needs a length that is neither tiny nor infinite; a NaN fails the
    // comparison as well.
    if (angle > kSmallestTurn && std::isfinite(angle))
        particles.SetAlignment(particle,
                               RotAngleAxisMatrix(spin / angle, angle * blend) * particles.Alignment(particle));
}
