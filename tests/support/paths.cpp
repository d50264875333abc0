/*
 * Keeps the program's folder for the whole process and builds unique scratch folders beside it.
 * Paths travel as UTF-8 strings and become native paths only here. setProgramPath must run before
 * the first TempDir.
 */
#include "tests/support/paths.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace TestSupport {
namespace {

fs::path programFolder;

fs::path fromUtf8(std::string_view text)
{
    return std::u8string(text.begin(), text.end());
}

} // namespace

void setProgramPath(const char* path)
{
    // Made absolute at once, so a later change of working directory does no harm.
    programFolder = fs::absolute(path).lexically_normal().parent_path();
}

const fs::path& binDir()
{
    return programFolder;
}

TempDir::TempDir()
{
    const fs::path root = binDir().parent_path() / "tmp";
    std::error_code alreadyThere;
    fs::create_directories(root, alreadyThere);
    auto number = std::chrono::steady_clock::now().time_since_epoch().count();
    // create_directory returns false for an existing folder, so a taken number leads to the next
    // one.
    do
        path_ = root / ("t" + std::to_string(number++));
    while (!fs::create_directory(path_));
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const
{
    const std::u8string text = (path_ / fromUtf8(name)).u8string();
    return {text.begin(), text.end()};
}

std::string readFile(const std::string& path)
{
    std::ifstream in(fromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream(fromUtf8(path), std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

} // namespace TestSupport
