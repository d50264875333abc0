#include "host/cli/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace Cli {

fs::path toPath(const std::string& utf8)
{
    return std::u8string(utf8.begin(), utf8.end());
}

std::string toText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string extensionOf(const std::string& path)
{
    std::string extension = toText(toPath(path).extension());
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in || fs::is_directory(toPath(path)))
        throw std::runtime_error(path + ": cannot be read: " + (in ? "it is a folder" : std::strerror(errno)));
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string uniqueSuffix()
{
    return std::to_string(std::random_device()());
}

PendingFile::PendingFile(std::string path) : path_(std::move(path)), draft_(toPath(path_ + ".part" + uniqueSuffix()))
{
    std::error_code absent;
    const fs::path target = toPath(path_);
    const fs::file_status existing = fs::status(target, absent);
    if (fs::is_directory(existing))
        fail("it is a folder");
    // The draft takes the file's place by renaming, which only asks whether the folder may be written to. So a file
    // that the user protected is tested on its own: by its permissions, which bind even an administrator, and by
    // opening it without changing it.
    if (fs::exists(existing)) {
        constexpr fs::perms kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((existing.permissions() & kAnyWrite) == fs::perms::none)
            fail(std::strerror(EACCES));
        if (!std::ofstream(target, std::ios::binary | std::ios::app))
            fail(std::strerror(errno));
    }
    write({});                  // Better to find out before the render than after it.
    fs::remove(draft_, absent); // A run that is killed leaves nothing behind.
}

PendingFile::~PendingFile()
{
    std::error_code alreadyRenamed;
    fs::remove(draft_, alreadyRenamed);
}

void PendingFile::write(std::string_view bytes)
{
    std::ofstream out(draft_, std::ios::binary);
    out.write(bytes.data(), std::ssize(bytes));
    out.close();
    if (!out)
        fail(std::strerror(errno));
}

void PendingFile::commit()
{
    std::error_code error, absent;
    if (const fs::file_status replaced = fs::status(toPath(path_), absent); fs::exists(replaced)) {
        fs::permissions(draft_, replaced.permissions(), error); // The file keeps the mode that its owner gave it.
        if (error)
            fail(error.message());
    }
    fs::rename(draft_, toPath(path_), error);
    if (error)
        fail(error.message());
}

void PendingFile::fail(const std::string& reason) const
{
    throw std::runtime_error(path_ + ": cannot be written: " + reason);
}

} // namespace Cli
