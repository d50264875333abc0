#pragma once

#include "host/mainplugin/simulator.h"

#include <optional>
#include <span>
#include <string>

namespace Cli {

/// What the file of the frame that a simulator shows holds, for a user: "temperature (float) and smoke (float), both
/// empty", or from a reader library "density (float) and heat (float, unused)". The simulator must have a frame.
std::string describeCacheContents(MainPlugin::Simulator& simulator);

/// One line for a simulator whose channel mapping ("usrchmap") names grids that its file lacks. None when there are
/// none, or without a frame. `subject` is what the scene calls the simulator; empty for a file given alone.
std::optional<std::string> describeMissingGrids(MainPlugin::Simulator& simulator, const std::string& subject);

/// One line for a simulator that will add nothing to the picture because its cache lacks, or holds only zeros in,
/// every channel that its parameters draw it from, or that lacks a channel that one of the `chosen` parameters
/// ("earg" and the like, which the scene sets itself) draws a part of it from. None when all shows, or without a
/// frame. `subject` is as for describeMissingGrids().
std::optional<std::string> describeEmptyVolume(MainPlugin::Simulator& simulator, const std::string& subject,
                                               std::span<const std::string> chosen);

} // namespace Cli
