#include "host/mainplugin/simulator.h"

#include "cache/frame_data.h"
#include "cdrutils/frame_pattern.h"
#include "host/mainplugin/bridge.h"
#include "host/mainplugin/simulator_parameters.h"
#include "krael/render_object.h"
#include "max/global_settings.h"
#include "max/render_abort.h"
#include "max/render_frame.h"
#include "max/volume_sources.h"
#include "maxsdk/core.h"

#include <stdexcept>

namespace MainPlugin {
namespace {

const char* describe(ImportResult failure)
{
    switch (failure) {
    case ImportResult::LibraryMissing:
        return "the reader library for this format is not available";
    case ImportResult::Ok:
    case ImportResult::CannotOpen:
        return "cannot open the cache file";
    case ImportResult::OvrOutOfMemory:
    case ImportResult::F3dOutOfMemory:
    case ImportResult::VdbOutOfMemory:
        return "not enough memory to read the cache file";
    case ImportResult::NoMappings:
        return "this format needs a channel mapping in the parameter usrchmap";
    default:
        return "the cache file is damaged, incomplete or of an unsupported format";
    }
}

/// Damage inside a compressed channel shows only when it is decoded, which a render would do next anyway.
bool canDecodeChannelsInUse(HostSimulator& simulator, CindraFrameData& frame)
{
    const auto decodes = [&](int channel) {
        return channel <= GridChannels::ChNone || channel >= GridChannels::kCount ||
               frame.getGridChannel(channel).valid || !frame.hasStoredChannel(frame.channelRemap[channel]);
    };
    const VolumeSources sources(simulator.parameters());
    return decodes(sources.surface) && (!isVolumetricMode(simulator.renderMode()) ||
                                        (decodes(sources.emissionChannel()) && decodes(sources.diffuseChannel()) &&
                                         decodes(sources.transparencyChannel())));
}

} // namespace

Simulator::Simulator(const Bridge* bridge, std::string cachePattern)
    : bridge_(bridge), cachePattern_(std::move(cachePattern)), boundsMesh_(MakeBoxMesh({{}, {1.0f, 1.0f, 1.0f}}))
{
    ReplaceReference(kBlockReference, CreateParameterBlock2(&simulatorParameters(), this));
    renderData_.cacheInterface = this;
    renderData = &renderData_;
    mesh = &boundsMesh_;
}

Simulator::~Simulator()
{
    RenderEnd(0);
}

std::vector<INode*> Simulator::nodes()
{
    std::vector<INode*> found;
    for (int i = 0; i < GetCOREInterface()->NumNodes(); ++i)
        if (INode* node = GetCOREInterface()->GetNode(i); getSimulatorFromNode(node) == this)
            found.push_back(node);
    return found;
}

void Simulator::loadFrame(TimeValue t)
{
    const int cacheTime = getCacheTime(t, Item::Render, nullptr, nullptr);
    const CacheLoadResult result = loadRenderFrameQuietly(*this, t);
    if (cacheTime == kNoCacheTime)
        return; // The playback parameters show nothing now.

    const int frame = int(std::floor(double(cacheTime) / GetTicksPerFrame()));
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error(CDRUtils::expandFramePattern(cachePattern_.c_str(), frame).ptr() + (": " + reason));
    };
    if (result.code == CacheLoadCode::Damaged)
        fail(describe(ImportResult::BrokenFile));
    if (!frameLoader.currentFrame)
        fail(describe(frameLoader.failureCode));
    if (result.code == CacheLoadCode::BlendFailed)
        fail(std::string("cannot be blended with the next frame: ") + result.message.ptr());
    if (!canDecodeChannelsInUse(*this, *frameLoader.currentFrame))
        fail(describe(ImportResult::BrokenFile));
    showFrameLoadWarnings(*this, result);
}

KUtils::Box Simulator::objectBounds() const
{
    const CindraFrameData* frame = frameLoader.currentFrame;
    return frame ? transformBox(inverse(frame->gridTransform), {{}, frame->resolution.toVector()})
                 : KUtils::Box::empty();
}

void Simulator::onFrameChanged()
{
    NotifyDependents(kForever, kPartAll, RefMessage::Change);
}

int Simulator::getCacheTime(double time, Item item, float* loopFraction, int* loopFrame) const
{
    const TimeValue t = KUtils::saturatingCast<TimeValue>(time);
    return cacheFrameFromTime(t, GetTicksPerFrame(), usesInputTiming(item), readPlaybackParams(parameters_, t),
                              loopFraction, loopFrame);
}

void Simulator::getCachePath(CDRUtils::CdrString& path, Item) const
{
    path.assign(cachePattern_.c_str());
    if (bridge_)
        bridge_->checkKraelAssetPath(path);
}

void* Simulator::GetInterface(uint32_t id)
{
    switch (id) {
    case HostSimulator::kInterfaceId:
    case kSimulatorMarkInterfaceId:
        return static_cast<HostSimulator*>(this);
    case SimulatorCacheInterface::kInterfaceId:
        return static_cast<SimulatorCacheInterface*>(this);
    case KUtils::kRenderObjectInterface:
        return bridge_ ? bridge_->createRenderSpecificData(this) : nullptr;
    default:
        return nullptr;
    }
}

void Simulator::RenderBegin(TimeValue)
{
    if (!bridge_ || std::exchange(rendering, true))
        return; // A renderer calls this once for each of the simulator's nodes.

    const std::vector<INode*> ownNodes = nodes();
    if (!shaders.reserve(int(ownNodes.size())))
        return abortRenderOutOfMemory();
    for (INode* node : ownNodes) {
        IVolumeShader3dsMax* shader = bridge_->createVolumeShaderKraelMax(node, renderData);
        if (!shader || !shaders.append(shader))
            return abortRenderOutOfMemory();
    }
    copyGlobalRenderSettings(*this);
}

void Simulator::RenderEnd(TimeValue)
{
    rendering = false;
    if (!bridge_)
        return;
    for (IVolumeShader3dsMax* shader : shaders)
        bridge_->deleteVolumeShaderKraelMax1(shader);
    shaders.clear();
    bridge_->destroyRenderSpecificData(this);
}

} // namespace MainPlugin
