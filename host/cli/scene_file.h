#pragma once

#include "host/cli/value.h"

#include <filesystem>

namespace Cli {

/// The description of a scene, not yet checked.
struct SceneFile {
    Value root;
    std::filesystem::path folder; ///< Relative cache names start here.
    bool frameContents = false;   ///< Move the camera along its line of sight until everything is in view.

    /// Reads a TOML file. A cache file gets a default scene, in which its simulator is called "cache".
    static SceneFile load(const std::string& path);

    /// Applies "NAME.PARAM=VALUE". NAME is a simulator, a particle shader, or a table such as `image`.
    void set(const std::string& assignment);
};

} // namespace Cli
