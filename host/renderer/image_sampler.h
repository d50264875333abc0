#pragma once

#include "host/renderer/render_core.h"

namespace Krender {

/// Traces all pixels, tile by tile on the render's threads. A pixel depends on nothing but its place in the image.
/// False when a thread failed, which has then been reported.
bool sampleImage(RenderCore& core, const FrameScene& scene, FrameBuffer& frameBuffer);

} // namespace Krender
