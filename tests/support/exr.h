/*
 * Decodes an EXR file from memory into a Picture, four floats to a pixel.
 */
#pragma once

#include "host/cli/codecs.h"
#include "tests/support/scene_fixture.h"

namespace TestSupport {

/// Without pixels when the file cannot be read.
inline Picture readExr(const std::string& path)
{
    const std::string bytes = readFile(path);
    // The status keeps its default, Failed, even after a good read, so success shows only in the
    // pixels.
    Picture picture;
    float* rgba = nullptr;
    int height = 0;
    if (LoadEXRFromMemory(&rgba, &picture.width, &height, reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), nullptr) == TINYEXR_SUCCESS)
        for (const float* p = rgba; p < rgba + 4 * picture.width * height; p += 4)
            picture.pixels.push_back({{p[0], p[1], p[2]}, p[3]});
    std::free(rgba);
    return picture;
}

} // namespace TestSupport
