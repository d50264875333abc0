#pragma once

#include <filesystem>

namespace Cli {

/// With dialogs switched off, the bridge tells its warnings only to its log on the system drive. For its lifetime this
/// object makes a temporary folder that drive.
class LibraryLog {
public:
    LibraryLog();
    ~LibraryLog();
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    /// Copies the warnings and errors logged so far to stderr, each once and on one line.
    void printProblems() const;

private:
    std::filesystem::path drive_;
};

} // namespace Cli
