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

constexpr SimulatorOperator::Port kInputs[] = {
    {TEXT("Particle"), PortType::Particle, PortStyle::RequiredInput},
    {TEXT("Influence"), PortType::Float, PortStyle::Input},
    {TEXT("Seed"), PortType::Int, PortStyle::Input},
};

const ParamBlockDesc2 parameters(
    0x1438,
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
    if (message == DynMessage::Restart)
        random_.restart();
    return 0;
}

bool ThinkingParticleForce::Calculate(int, void*, InOutNode* node, DYN& dyn)
{
    int particle = kNoParticle;
    if (!isSwitchedOn(InOn, *node, dyn) || !overrideByInput(particle, InParticle, *node, dyn) || particle < 0)
        return true;
    INode* const simulator = simulatorNode();
    if (!simulator)
        return true;

    if (random_.needsSeed()) {
        int seed = block_->GetInt(Seed);
        overrideByInput(seed, InSeed, *node, dyn);
        random_.seed(seed);
    }
    if (CindraFrameData* const frame = getCachedFrame(dyn.time, simulator)) {
        refreshSettings(*simulator, dyn.time);
        space_.update(settings_.objectToWorld, *frame);
        push(particle, frame, *node, dyn);
    }
    return true;
}

void ThinkingParticleForce::refreshSettings(const INode& simulator, TimeValue time)
{
    if (validity_.InInterval(time))
        return;
    validity_ = {time, time};
    settings_ = {
        .objectToWorld = simulator.GetObjectTM(time),
        .influence = block_->GetFloat(Influence, 0), // At time 0: keys here have never counted.
        .influenceVariation = block_->GetFloat(InfluenceVariation, time),
        .ignorePlaySpeed = block_->GetInt(IgnorePlaySpeed, time) != 0,
        .rotate = block_->GetInt(Rotate) != 0,
        .deleteOutside = block_->GetInt(DeleteOutside) != 0,
    };
}

void ThinkingParticleForce::push(int particle, CindraFrameData* frame, InOutNode& node, DYN& dyn)
{
    MasterSystem& particles = *dyn.masterSystem;
    Flow flow{frame, {}, space_.toGrid(particles.Position(particle)), {}};
    theFrameLoader->getBoundingBox(flow.box, frame, 0);
    if (!contains(flow.box, flow.position)) {
        if (settings_.deleteOutside && dyn.time != 0)
            particles.Die(particle);
        return;
    }

    flow.velocity = space_.directionToWorld(sampleVector(frame, flow.position, GridChannels::ChVelX));
    const float blend = drawBlend(node, dyn);
    if (dyn.step == 0)
        return;

    const float scale = (settings_.ignorePlaySpeed ? kNominalVelocityScale : frame->velocityScale) / float(dyn.step);
    particles.SetVelocity(particle, flow.velocity * scale * blend + particles.Velocity(particle) * (1.0f - blend));
    if (settings_.rotate)
        turn(particle, flow, blend, dyn);
}

/// The share of the simulation's velocity that a particle takes on in this step. Always draws one random number.
float ThinkingParticleForce::drawBlend(InOutNode& node, DYN& dyn)
{
    float influence = settings_.influence;
    overrideByInput(influence, InInfluence, node, dyn);
    influence *= 0.01f;
    influence -= random_.next() * settings_.influenceVariation * 0.01f * influence;
    return 1.0f - std::pow(1.0f - KUtils::clampSafe(influence, 0.0f, 1.0f), float(dyn.step) / float(kTicksPerSecond));
}

/// Offset cross velocity difference, summed over the six neighbours. It grows with the cell size, as scenes expect.
Point3 ThinkingParticleForce::curlSum(const Flow& flow) const
{
    Point3 sum;
    for (int side = 0; side < 6; ++side) {
        Point3 offset;
        offset[side % 3] = side < 3 ? 1.0f : -1.0f;
        const Point3 neighbour = flow.position + offset;
        float v[3] = {};
        if (contains(flow.box, neighbour) &&
            theFrameLoader->sampleChannel(flow.frame, &neighbour, GridChannels::ChVelX, 3, v))
            sum +=
                CrossProd(space_.directionToWorld(offset), space_.directionToWorld({v[0], v[1], v[2]}) - flow.velocity);
    }
    return sum;
}

void ThinkingParticleForce::turn(int particle, const Flow& flow, float blend, const DYN& dyn) const
{
    MasterSystem& particles = *dyn.masterSystem;
    const float inertia = kSphereInertia * particles.Mass(particle);
    if (inertia == 0.0f)
        return;

    const Point3 spin = curlSum(flow) * float(dyn.step) * (1.0f / float(kTicksPerSecond)) / inertia;
    const float angle = Length(spin);
    if (angle > kSmallestTurn && std::isfinite(angle))
        particles.SetAlignment(particle,
                               RotAngleAxisMatrix(spin / angle, angle * blend) * particles.Alignment(particle));
}
