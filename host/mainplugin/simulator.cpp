/*
 * Connects a scene object to its cache and to the bridge's shaders. Outside a render, loadFrame
 * maps scene time to a cache position, checks the frames around it and then loads what is shown,
 * turning failures into one-line errors. During a render, RenderBegin makes one shader per node
 * and RenderEnd deletes them with their helper lights. The parameter block drives the timing and
 * channel choices throughout, and a simulator without a bridge skips the shader work.
 */
#include "host/mainplugin/simulator.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "cdrutils/frame_pattern.h"
#include "host/mainplugin/bridge.h"
#include "host/mainplugin/simulator_parameters.h"
#include "host/readers/grid_file.h"
#include "krael/render_object.h"
#include "max/global_settings.h"
#include "max/render_frame.h"
#include "max/volume_shader_3dsmax.h"
#include "max/volume_sources.h"
#include "maxsdk/core.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace MainPlugin {
namespace {

// Explains why no usable frame came. Ok shares the text of CannotOpen because loadFrame passes on
// the loader's code whenever it has no current frame, whatever that code is.
const char* describe(ImportResult failure, const std::string& path)
{
    if (failure == Readers::kFormatNotInThisBuild)
        return std::filesystem::path(path).extension() == ".f3d" ? "this build reads no Field3D files"
                                                                 : "this build reads no OpenVDB files";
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

/// The reader's code does not say why the system would not open the file, nor that it is a folder.
std::string describeFile(ImportResult failure, const std::string& pattern, const std::string& file)
{
    std::error_code unknown;
    if (std::filesystem::is_directory(std::filesystem::path(file), unknown))
        return "it is a folder, not a cache file";
    std::string text = describe(failure, pattern);
    // The file is opened again only to obtain the system's reason in errno. If this attempt
    // succeeds, the text stays without a reason.
    if (failure == ImportResult::CannotOpen && !std::ifstream(std::filesystem::path(file), std::ios::binary))
        text += std::string(": ") + std::strerror(errno);
    return text;
}

/// Damage inside a compressed channel shows only when it is decoded, which a render would do next anyway.
bool canDecodeChannelsInUse(HostSimulator& simulator, CindraFrameData& frame)
{
    // False only for a channel that is stored in the frame but does not come out valid. No
    // channel, an index out of range or a channel that the file lacks is not damage.
    const auto decodes = [&](int channel) {
        return channel <= GridChannels::ChNone || channel >= GridChannels::kCount ||
               frame.getGridChannel(channel).valid || !frame.hasStoredChannel(frame.channelRemap[channel]);
    };
    const VolumeSources sources(simulator.parameters());
    // The surface channel counts in every mode, the other three only in volumetric modes, so
    // damage in a channel outside these does not reject the frame.
    return decodes(sources.surface) && (!isVolumetricMode(simulator.renderMode()) ||
                                        (decodes(sources.emissionChannel()) && decodes(sources.diffuseChannel()) &&
                                         decodes(sources.transparencyChannel())));
}

using FrameReference = std::unique_ptr<CindraFrameData, decltype(&releaseFrameData)>;

// Returns a reference that the caller must hold for as long as it needs the frame, or throws with
// the file's name and the reason.
FrameReference requireFrame(HostSimulator& simulator, const std::string& pattern, int frameNumber)
{
    CindraFrameData* frame = nullptr;
    // With "loadnearest" on, the load need not be exact, so a missing frame number is not
    // necessarily an error.
    ImportResult result = loadCacheFrame(frame, {.frame = frameNumber,
                                                 .pattern = pattern.c_str(),
                                                 .mapping = simulator.parameters().getText("usrchmap"),
                                                 .exact = !simulator.parameters().isOn("loadnearest")});
    // Takes ownership before the checks, so the throw below also releases a frame that loaded but
    // cannot be decoded.
    FrameReference reference(frame, releaseFrameData);
    if (frame && !canDecodeChannelsInUse(simulator, *frame))
        result = ImportResult::BrokenFile;
    if (result != ImportResult::Ok) {
        const std::string file = CDRUtils::expandFramePattern(pattern.c_str(), frameNumber).ptr();
        throw std::runtime_error(file + ": " + describeFile(result, pattern, file));
    }
    return reference;
}

} // namespace

Simulator::Simulator(const Bridge* bridge, std::string cachePattern)
    : bridge_(bridge), cachePattern_(std::move(cachePattern)), boundsMesh_(MakeBoxMesh({{}, {1.0f, 1.0f, 1.0f}}))
{
    ReplaceReference(kBlockReference, CreateParameterBlock2(&simulatorParameters(), this));
    // The base classes receive pointers to this object's own members, so the object must stay at
    // its address while they are in use.
    renderData_.cacheInterface = this;
    renderData = &renderData_;
    mesh = &boundsMesh_;
}

Simulator::~Simulator()
{
    // Deletes shaders left by a render that was never ended. After a finished render the list is
    // empty and the loop does nothing.
    RenderEnd(0);
}

// Searches the whole scene on each call and keeps the scene's order, so callers in a loop should
// store the result. It is empty before the simulator has a node, and node() then throws
// std::out_of_range.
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
    if (cacheTime == kNoCacheTime) {
        loadRenderFrame(*this, frameNotes, t); // The playback parameters show nothing now.
        return;
    }

    // Between two frames the loader would quietly let one stand in for the other. It finds these in the registry.
    const double position = double(cacheTime) / GetTicksPerFrame();
    // Both references live until the function returns, which keeps the two frames available while
    // loadRenderFrame blends them. A position of 2.5 requires frames 2 and 3; exactly 2 requires
    // frame 2 both times.
    const FrameReference before = requireFrame(*this, cachePattern_, int(std::floor(position)));
    const FrameReference after = requireFrame(*this, cachePattern_, int(std::ceil(position)));
    loadRenderFrame(*this, frameNotes, t);
    // The source frames can be fine and the result still missing, for example when memory runs out
    // while blending, so the loader's own outcome is checked too.
    if (!frameLoader.currentFrame)
        throw std::runtime_error(cachePattern_ + ": " + describe(frameLoader.failureCode, cachePattern_));
}

KUtils::Box Simulator::objectBounds() const
{
    const CindraFrameData* frame = frameLoader.currentFrame;
    // The grid's box runs from 0 to the resolution in cells. gridTransform leads from object space
    // to the grid, hence the inverse.
    return frame ? transformBox(inverse(frame->gridTransform), {{}, frame->resolution.toVector()})
                 : KUtils::Box::empty();
}

void Simulator::onFrameChanged()
{
    NotifyDependents(kForever, kPartAll, RefMessage::Change);
}

int Simulator::getCacheTime(double time, Item item, float* loopFraction, int* loopFrame) const
{
    // Saturates times beyond the range of TimeValue. The playback parameters are read at this same
    // time, so animated ones match the frame being asked for.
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
    // The casts matter: each base class may sit at a different address inside the object, and
    // void* forgets which one it was. A caller must cast back to exactly the type returned for its
    // id.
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
    // Without a bridge the flag stays unset. Otherwise the first call sets it, and it stays set
    // until RenderEnd even if the work below stops early.
    if (!bridge_ || std::exchange(rendering, true))
        return; // A renderer calls this once for each of the simulator's nodes.

    // When memory runs out here, the volume effect finds a node without a shader and aborts the render.
    const std::vector<INode*> ownNodes = nodes();
    // Reserving room for every node first is why the result of append can be ignored below.
    if (!shaders.reserve(int(ownNodes.size())))
        return;
    for (INode* node : ownNodes)
        if (IVolumeShader3dsMax* shader = bridge_->createVolumeShaderKraelMax(node, renderData))
            (void)shaders.append(shader);
    // Settings are copied once the shaders exist and before their light nodes are made.
    copyGlobalRenderSettings(*this);
    for (IVolumeShader3dsMax* shader : shaders)
        shader->createFireLightNodes(*this);
}

void Simulator::RenderEnd(TimeValue)
{
    // Lets the next RenderBegin build shaders again. Further calls for other nodes find an empty
    // list.
    rendering = false;
    if (!bridge_)
        return;
    for (IVolumeShader3dsMax* shader : shaders) {
        // The helper nodes are listed in the shader's own data, so they must leave the scene
        // before the shader is deleted.
        for (INode* helper : shader->getData().fireLightNodes)
            GetCOREInterface()->DeleteNode(helper);
        shader->clearFireLightObject();
        bridge_->deleteVolumeShaderKraelMax1(shader);
    }
    // Drops the pointers to deleted shaders, which a repeated call or the destructor would
    // otherwise delete again.
    shaders.clear();
    bridge_->destroyRenderSpecificData(this);
}

} // namespace MainPlugin
