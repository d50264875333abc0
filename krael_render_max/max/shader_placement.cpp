/*
 * Works out where a shader's volume is during the shutter and passes that on to the texture
 * matrices, the volume and the renderer primitive. `placeShader` first tries the motion blur path,
 * which places the volume at both ends of the shutter and then binds velocity. When that path
 * reports that it has set no transforms, the volume is placed at the single time `t`. The
 * transforms come before the motion blur grid, which is built only once velocity is bound.
 */
#include "max/shader_placement.h"

#include "cache/frame_data.h"
#include "max/bridge_globals.h"
#include "max/conversions.h"
#include "max/main_plugin/host_simulator.h"
#include "max/render_abort.h"
#include "max/render_parameters.h"
#include "max/render_warnings.h"
#include "maxsdk/core.h"
#include "volume/volume_shader.h"

namespace {

/// False when the volume had to be emptied.
bool setShaderTransforms(HostSimulator& simulator, VolumeShaderMaxData& data, TimeValue open, TimeValue close)
{
    const Matrix3 atOpen = data.shader->getSimulatorTM(data.node, open);
    const Matrix3 atClose = data.shader->getSimulatorTM(data.node, close);
    const KUtils::Transform& objectToGrid = getGridTransform(simulator, simulator.frameLoader.currentFrame);
    data.gridToObject = Inverse(toMatrix3(objectToGrid));
    // Points are row vectors, so the product applies grid to object first and object to world
    // second. It needs the line above to have run.
    data.gridToWorld = data.gridToObject * atOpen;
    const bool placed = placeVolume(*data.volumeShader, objectToGrid, atOpen, atClose);
    // This comes after `placeVolume`, because the shader's `setTransforms` relies on the volume's
    // own transforms. It runs even when the volume was emptied.
    data.shader->setTransforms(data.volumeShader->params.motionBlur, atOpen, atClose);
    return placed;
}

/// False when a component is missing.
bool decompressVelocity(CindraFrameData& frame)
{
    return frame.getGridChannel(GridChannels::ChVelX).valid && frame.getGridChannel(GridChannels::ChVelY).valid &&
           frame.getGridChannel(GridChannels::ChVelZ).valid;
}

void warnNoGridVelocity(HostSimulator& simulator, const INode* node)
{
    const auto text = CDRUtils::CdrString::formatted(
        "%s: There is no Grid Velocity channel in the cache, Motion Blur in the container will be disabled for this "
        "frame!\nPlease enable Grid Velocity export from the Output rollout and simulate again before rendering.",
        getNodeName(node).ptr());
    showRenderWarning(simulator.parameters(), text.ptr(), RenderWarning::NoGridVelocity);
}

/// The velocity must be bound.
void prepareMotionBlurGrid(HostSimulator& simulator, IVolumeShader3dsMax& shader)
{
    const bool wanted = shader.getVolumeShader()->params.mbgrid && !isMeshMode(simulator.renderMode());
    // A true answer from `calcMotionBlurGrid` means that the pass was stopped, and then the whole
    // render is to stop too.
    if (wanted && !readHostGlobalsFlag(getHostGlobals().flags) && shader.calcMotionBlurGrid(-1))
        requestRenderAbort();
}

/// True when it has set the transforms, which it does only for motion blur.
bool setupMotionBlur(HostSimulator& simulator, VolumeShaderMaxData& data, TimeValue t)
{
    // Without a node the defaults stay, so there is neither motion blur nor a velocity element.
    MotionBlurSettings blur;
    if (data.node)
        blur.on = data.shader->acquireMotionBlurSettings(t, data.node, data.motionBlurOverride.get(), blur.start,
                                                         blur.end, blur.velocityElement);
    VolumeShaderParams& params = data.volumeShader->params;
    params.motionBlur = blur.on;
    data.volumeShader->velocityWanted = blur.velocityElement;

    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    if (!frame || !(blur.on || blur.velocityElement))
        return false;
    const double ticksPerFrame = GetTicksPerFrame();
    // Both values are in frames, relative to `t`. With 160 ticks per frame, `t` = 0 and a shutter
    // from 0 to 160, the offset is 0.5 and the length 1. The sums are done in double, so large
    // tick values cannot overflow.
    params.shutterOffset = float((0.5 * (double(blur.start) + blur.end) - t) / ticksPerFrame);
    params.shutterLength = float((double(blur.end) - blur.start) / ticksPerFrame);

    // An emptied volume needs no velocity. The answer is still true, since the transforms are set
    // and the caller must not replace them with those at `t`.
    if (blur.on && !setShaderTransforms(simulator, data, blur.start, blur.end))
        return true;
    const bool hasVelocity = decompressVelocity(*frame);
    // Only the X channel is named; `getVelocity` reads three channels in a row from there.
    if (hasVelocity)
        data.volumeShader->setChannelSource(frame, ChannelSlot::Velocity, frame->getGridChannel(GridChannels::ChVelX));
    if (blur.on && hasVelocity)
        prepareMotionBlurGrid(simulator, *data.shader);
    else if (blur.on)
        warnNoGridVelocity(simulator, data.node);
    return blur.on;
}

} // namespace

void placeShader(HostSimulator& simulator, VolumeShaderMaxData& data, TimeValue t)
{
    if (!setupMotionBlur(simulator, data, t))
        setShaderTransforms(simulator, data, t, t);
}
