/*
 * Turns rendered pixels into the bytes of a PNG or EXR file, entirely in memory, so that writing
 * to disk stays with the caller. The output name's extension selects the format once, and that
 * choice then serves the picture and each element. The PNG path drops alpha and maps colour to
 * 8-bit sRGB; the EXR path keeps linear floats and alpha.
 */
#include "host/cli/image_file.h"

#include "host/cli/codecs.h"
#include "host/cli/files.h"
#include "kutils/numeric.h"
#include "kutils/scope_exit.h"

#include <cmath>
#include <stdexcept>

namespace Cli {
namespace {

// Values outside 0 to 1 are clamped, and adding 0.5 before the cast rounds to nearest: 0.5 becomes
// 187.5 on the scale of 255 and is stored as 188, while 1 gives 255.5 and is cut to 255.
uint8_t toSrgb(float linear)
{
    const float c = KUtils::clampSafe(linear, 0.0f, 1.0f);
    return uint8_t(255.0f * (c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f) + 0.5f);
}

std::string encodePng(std::span<const Krender::Pixel> pixels, int width, int height)
{
    std::vector<uint8_t> rgb;
    for (const Krender::Pixel& pixel : pixels)
        rgb.insert(rgb.end(), {toSrgb(pixel.color.r), toSrgb(pixel.color.g), toSrgb(pixel.color.b)});

    std::string bytes;
    const auto append = [](void* target, void* data, int size) {
        static_cast<std::string*>(target)->append(static_cast<char*>(data), size);
    };
    // The last 0 is the row stride, which tells the library that the rows are tightly packed.
    if (!stbi_write_png_to_func(append, &bytes, width, height, 3, rgb.data(), 0))
        throw std::bad_alloc();
    return bytes;
}

std::string encodeExr(std::span<const Krender::Pixel> pixels, int width, int height)
{
    constexpr int kChannels = 4;
    std::vector<float> planes[kChannels]; // The format wants them in the order of their names.
    // Splits the pixels into planes A, B, G, R: plane 0 takes alpha, and planes 1 to 3 take colour
    // components 2, 1 and 0. The letters given to the channels below must keep this order.
    for (const Krender::Pixel& pixel : pixels)
        for (int c = 0; c < kChannels; ++c)
            planes[c].push_back(c == 0 ? pixel.alpha : pixel.color[3 - c]);

    EXRChannelInfo channels[kChannels] = {};
    int types[kChannels];
    unsigned char* data[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        channels[c].name[0] = "ABGR"[c];
        types[c] = TINYEXR_PIXELTYPE_FLOAT;
        data[c] = reinterpret_cast<unsigned char*>(planes[c].data());
    }

    EXRHeader header{};
    header.num_channels = kChannels;
    header.channels = channels;
    header.pixel_types = header.requested_pixel_types = types;
    header.compression_type = TINYEXR_COMPRESSIONTYPE_ZIP;
    EXRImage image{};
    image.num_channels = kChannels;
    image.images = data;
    image.width = width;
    image.height = height;

    unsigned char* bytes = nullptr;
    // Captures the pointer by reference because the encoder sets it only afterwards. The string
    // returned below is a copy, made before this frees the buffer.
    const KUtils::ScopeExit freeBytes([&] { std::free(bytes); });
    const size_t size = SaveEXRImageToMemory(&image, &header, &bytes, nullptr);
    if (size == 0)
        throw std::runtime_error("the picture cannot be encoded as EXR");
    return {bytes, bytes + size};
}

} // namespace

ImageFormat imageFormatOf(const std::string& path)
{
    const std::string extension = extensionOf(path);
    if (extension != ".png" && extension != ".exr")
        throw std::runtime_error(path + ": the output's name must end in .png or .exr");
    return extension == ".png" ? ImageFormat::Png : ImageFormat::Exr;
}

// The height follows from the pixel count, so width must not be zero: 2073600 pixels at width 1920
// make 1080 rows.
std::string encodeImage(ImageFormat format, std::span<const Krender::Pixel> pixels, int width)
{
    return (format == ImageFormat::Png ? encodePng : encodeExr)(pixels, width, int(pixels.size() / width));
}

} // namespace Cli
