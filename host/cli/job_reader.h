#pragma once

#include "host/cli/value.h"
#include "host/renderer/renderer.h"

namespace Cli {

/// What the renderer itself needs of a scene file: [image], [camera], [[light]] and [[element]].
Krender::RenderJob readJob(Value& scene);

} // namespace Cli
