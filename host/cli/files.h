#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Cli {

/// Names are UTF-8 everywhere in the driver, whatever the system's code page.
std::filesystem::path toPath(const std::string& utf8);
std::string toText(const std::filesystem::path& path);

/// In lower case, with its dot.
std::string extensionOf(const std::string& path);

/// Throws std::runtime_error, naming the file, when it cannot be read.
std::string readFile(const std::string& path);

/// A file that appears whole or not at all: it is written under another name, and takes its own at `commit`.
class PendingFile {
public:
    /// Throws std::runtime_error, naming the file, when it cannot be written. So do the other members.
    explicit PendingFile(std::string path);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& path() const { return path_; }
    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason) const;

    std::string path_;
    std::filesystem::path draft_;
};

/// A name that no other run is using.
std::string uniqueSuffix();

} // namespace Cli
