/*
 * Samples the simulation at a position and hands the results to the operator's output ports. A
 * call of `Calculate` with a negative output does all the sampling and keeps the results in
 * `values_`; calls with an output number only copy one of them out. The sampling call therefore
 * has to come first. Only channels with a connected output are read.
 */
#include "thinking_particles/operators/sample.h"

#include "cache/frame_data.h"
#include "maxsdk/node.h"
#include "thinking_particles/operators/frame_access.h"
#include "thinking_particles/operators/resource.h"

namespace {

// On and Time come before this port, which makes it `InPosition`, number 2.
constexpr SimulatorOperator::Port kInputs[] = {{TEXT("Position"), PortType::Position, PortStyle::RequiredInput}};

// The order must match `Output`, whose values serve both as port numbers and as the cases in
// `Calculate`.
constexpr SimulatorOperator::Port kOutputs[] = {
    {TEXT("Velocity"), PortType::Velocity, PortStyle::Output},
    {TEXT("Smoke"), PortType::Float, PortStyle::Output},
    {TEXT("Temperature"), PortType::Float, PortStyle::HiddenOutput},
    {TEXT("Fuel"), PortType::Float, PortStyle::HiddenOutput},
    {TEXT("Color"), PortType::Color, PortStyle::HiddenOutput},
    {TEXT("Viscosity"), PortType::Float, PortStyle::HiddenOutput},
    {TEXT("Speed"), PortType::Float, PortStyle::HiddenOutput},
};

constexpr BlockID kBlockId = 0x1438; ///< Saved in scene files.

const ParamBlockDesc2 parameters(kBlockId, {SimulatorOperator::nodeParameter()}, "Parameters");

/// Half open: the last plane of cells is outside.
bool isBetweenCells(const Point3& position, const CDRUtils::Vec3i& resolution)
{
    // The upper limit leaves a next cell on each axis. With a resolution of 10, positions from 0
    // up to but not including 9 are inside; with a resolution of 1, none are. A NaN is outside
    // too.
    const auto inside = [&](int axis) {
        return position[axis] >= 0.0f && position[axis] < float(resolution[axis] - 1);
    };
    return inside(0) && inside(1) && inside(2);
}

// The cast checks nothing, so the type of the member passed in must be the one that the port's
// type stands for: `float` for a Float port, `Point3` for Velocity and Color.
template <class Value>
void deliver(const Value& value, void* destination)
{
    *static_cast<Value*>(destination) = value;
}

} // namespace

constinit OperatorDesc ThinkingParticleSample::descriptor({
    .classId = {0x75CA4C21, 0xB72D7170},
    .name = TEXT("CindraFX TP Sample"),
    .internalName = TEXT("OP_CindraTPSample"),
    .dialogId = IDD_SAMPLE,
    .parameters = &parameters,
    .create = []() -> ReferenceTarget* { return new ThinkingParticleSample; },
});

ThinkingParticleSample::ThinkingParticleSample() : SimulatorOperator(descriptor, kInputs, kOutputs) {}

bool ThinkingParticleSample::Calculate(int output, void* value, InOutNode* node, DYN& dyn)
{
    // Replaces all values at once, so nothing from the previous particle survives when the
    // operator is off or the position lies outside.
    if (output < 0)
        values_ = sample(*node, dyn);
    else if (output == OutVelocity)
        deliver(values_.velocity, value);
    else if (output == OutSmoke)
        deliver(values_.smoke, value);
    else if (output == OutTemperature)
        deliver(values_.temperature, value);
    else if (output == OutFuel)
        deliver(values_.fuel, value);
    else if (output == OutColor)
        deliver(values_.color, value);
    else if (output == OutViscosity)
        deliver(values_.viscosity, value);
    else if (output == OutSpeed)
        deliver(values_.speed, value);
    return true;
}

ThinkingParticleSample::Values ThinkingParticleSample::sample(InOutNode& node, DYN& dyn)
{
    if (!isSwitchedOn(InOn, node, dyn))
        return {};
    INode* const simulator = simulatorNode();
    CindraFrameData* const frame = getCachedFrame(dyn.time, simulator);
    if (!frame)
        return {};

    Point3 worldPosition;
    overrideByInput(worldPosition, InPosition, node, dyn);
    // A frame is only found for a node that is not null, so `simulator` can be used from here on.
    space_.update(simulator->GetObjectTM(dyn.time), *frame);
    const Point3 position = space_.toGrid(worldPosition);
    return isBetweenCells(position, frame->resolution) ? sampleConnected(frame, position, node, dyn.step) : Values{};
}

// Touching a channel decompresses it, so those that nobody listens to are left alone.
ThinkingParticleSample::Values ThinkingParticleSample::sampleConnected(CindraFrameData* frame, const Point3& position,
                                                                       const InOutNode& node, TimeValue step) const
{
    const auto scalar = [&](Output output, GridChannels::Enum channel) {
        return node.IsOutputConnected(output) ? sampleScalar(frame, position, channel) : 0.0f;
    };

    // Scenes rely on both meanings of "Speed": the length of "Velocity" when that is connected, else the raw channel.
    Values values;
    if (!node.IsOutputConnected(OutVelocity)) {
        // Nonzero only when "Speed" itself is connected.
        values.speed = scalar(OutSpeed, GridChannels::ChSpeed);
    } else if (step != 0) {
        // The map has to be up to date for this frame, which `sample` ensures just before. With a
        // connected "Velocity" and an empty step, velocity and speed both stay 0, as there is
        // nothing to divide by.
        const Point3 velocity = space_.directionToWorld(sampleVector(frame, position, GridChannels::ChVelX));
        // From the cache's scale to one tick: a velocity of 40 with a scale of 0.04 and a step of
        // 160 ticks gives 0.01.
        values.velocity = velocity * (frame->velocityScale / float(step));
        values.speed = Length(values.velocity);
    }
    if (node.IsOutputConnected(OutColor))
        values.color = sampleVector(frame, position, GridChannels::ChRed);
    values.temperature = scalar(OutTemperature, GridChannels::ChT);
    values.smoke = scalar(OutSmoke, GridChannels::ChSmoke);
    values.fuel = scalar(OutFuel, GridChannels::ChFuel);
    values.viscosity = scalar(OutViscosity, GridChannels::ChVisc);
    return values;
}
