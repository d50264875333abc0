#include "host/readers/plain_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

/// The first bytes of the two formats that this build's readers stand in for: an OpenVDB file begins with its
/// 64-bit magic number, a Field3D file with the signature of its HDF5 container.
constexpr std::array<unsigned char, 8> kOpenVdbStart{0x20, 0x42, 0x44, 0x56, 0, 0, 0, 0};
constexpr std::array<unsigned char, 8> kHdf5Start{0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};

bool isOfTheRealFormat(const char* path)
{
    const std::string_view name = path;
    std::ifstream stream(std::filesystem::path(std::u8string(name.begin(), name.end())), std::ios::binary);
    std::array<unsigned char, 8> start{};
    if (!stream.read(reinterpret_cast<char*>(start.data()), start.size()))
        return false;
    return start == kOpenVdbStart || start == kHdf5Start;
}

} // namespace

std::unique_ptr<Readers::GridFile> Readers::openGridFile(const char* path)
{
    if (std::unique_ptr<GridFile> file = openPlainFile(path))
        return file;
    if (isOfTheRealFormat(path))
        throw ImportFailure{kFormatNotInThisBuild};
    throw std::runtime_error("not a file of the plain format");
}
