#pragma once

#include "host/renderer/renderer.h"

#include <span>
#include <string>

namespace Cli {

enum class ImageFormat {
    Png, ///< 8-bit sRGB.
    Exr, ///< Linear RGBA in 32-bit floats.
};

/// By the extension. Throws std::runtime_error for any other.
ImageFormat imageFormatOf(const std::string& path);

/// The bytes of an image file. `pixels` holds whole rows, from the top.
std::string encodeImage(ImageFormat format, std::span<const Krender::Pixel> pixels, int width);

} // namespace Cli
