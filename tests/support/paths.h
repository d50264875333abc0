#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace TestSupport {

/// The folder of the running test program, where the loadable libraries lie too.
const std::filesystem::path& binDir();

/// A fresh, empty folder inside the build folder, removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    /// The full UTF-8 path of `name` in this folder.
    std::string file(std::string_view name) const;

private:
    std::filesystem::path path_;
};

/// The bytes of the file at a UTF-8 path; empty when there is none.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

/// Tells `binDir` where the program is; called by `main`.
void setProgramPath(const char* path);

} // namespace TestSupport
