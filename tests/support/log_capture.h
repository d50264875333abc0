#pragma once

#include "cdrutils/log.h"
#include "tests/support/paths.h"

#include <string>

namespace TestSupport {

/// Sends the log of this module to a fresh file for the length of the scope.
class LogCapture {
public:
    LogCapture() { CDRUtils::setLogFile(path_.c_str(), true); }
    ~LogCapture() { CDRUtils::setLogFile("", false); }

    /// Everything logged so far, with "\n" line ends on both systems.
    std::string text() const
    {
        std::string logged = readFile(path_);
        std::erase(logged, '\r');
        return logged;
    }

private:
    TempDir folder_;
    std::string path_ = folder_.file("log.txt");
};

} // namespace TestSupport
