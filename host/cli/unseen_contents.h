#pragma once

#include "host/mainplugin/particle_shader.h"
#include "host/renderer/renderer.h"

#include <optional>
#include <span>
#include <string>

namespace Cli {

/// After the caches are loaded: one line for a scene that nothing lights, so that its smoke and its meshes render
/// black. None when it has a light, a background that lights it through global illumination, or a simulator whose
/// fire glows.
std::optional<std::string> describeUnlitScene(const Krender::RenderJob& job,
                                              std::span<MainPlugin::Simulator* const> simulators);

/// After the caches are loaded: one line for a particle shader whose systems hold no particle at this frame. `name`
/// is what the scene calls it.
std::optional<std::string> describeMissingParticles(MainPlugin::ParticleShader& shader, const std::string& name);

} // namespace Cli
