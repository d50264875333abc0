#pragma once

#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResult {
    int status;
    std::string out, err; ///< With "\n" line ends on both systems.
};

/// Runs a program to its end. No word may hold a quotation mark.
ProcessResult runProcess(const std::vector<std::string>& words);

} // namespace TestSupport
