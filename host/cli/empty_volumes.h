#pragma once

#include "host/mainplugin/simulator.h"

#include <optional>
#include <string>

class CindraFrameData;

namespace Cli {

/// What a frame holds, for a user: "temperature (float) and smoke (float), both empty".
std::string describeCacheContents(CindraFrameData& frame);

/// One line for a simulator that will add nothing to the picture because its cache lacks, or holds only zeros in,
/// every channel that its parameters draw it from; none when it shows something, or has no frame. `name` is what
/// the scene calls it.
std::optional<std::string> describeEmptyVolume(MainPlugin::Simulator& simulator, const std::string& name);

} // namespace Cli
