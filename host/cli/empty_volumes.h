#pragma once

#include "host/mainplugin/simulator.h"

#include <optional>
#include <span>
#include <string>

class CindraFrameData;

namespace Cli {

/// What a frame holds, for a user: "temperature (float) and smoke (float), both empty".
std::string describeCacheContents(CindraFrameData& frame);

/// One line for a simulator that will add nothing to the picture because its cache lacks, or holds only zeros in,
/// every channel that its parameters draw it from, or that lacks a channel that one of the `chosen` parameters
/// ("earg" and the like, which the scene sets itself) draws a part of it from. None when all shows, or without a
/// frame. `name` is what the scene calls it.
std::optional<std::string> describeEmptyVolume(MainPlugin::Simulator& simulator, const std::string& name,
                                               std::span<const std::string> chosen);

} // namespace Cli
