#include "host/cli/program/library_log.h"

#include "host/cli/files.h"
#include "host/cli/program/console.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace Cli {
namespace {

/// Neither a message's further lines nor traces have a tag. The former are indented or begin a sentence (unless the
/// line before broke one after a comma); the latter begin with a lower-case word, a '#' or a name such as
/// CindraFrameData.
bool continuesMessage(std::string_view line)
{
    const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const std::string_view word = line.substr(0, line.find(' '));
    return !line.empty() && (word.empty() || (isUpper(word[0]) && std::ranges::count_if(word, isUpper) == 1));
}

} // namespace

LibraryLog::LibraryLog() : drive_(fs::temp_directory_path() / ("cindra-render-" + uniqueSuffix()))
{
    if (!fs::create_directory(drive_))
        throw std::runtime_error(toText(drive_) + ": exists already");
    setEnvironment("SystemDrive", drive_);
}

LibraryLog::~LibraryLog()
{
    std::error_code ignored;
    fs::remove_all(drive_, ignored);
}

void LibraryLog::printProblems() const
{
    std::set<std::string> printed;
    std::string problem; // With its further lines joined to the first, so that each message has its tag.
    const auto print = [&] {
        if (!problem.empty() && printed.insert(problem).second)
            std::fprintf(stderr, "%s\n", problem.c_str());
        problem.clear();
    };
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive_)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with("[WARNING] ") || line.starts_with("[ERROR] ")) {
                print();
                problem = line;
            } else if (!problem.empty() && (problem.ends_with(',') || continuesMessage(line))) {
                problem += ' ' + line.substr(std::min(line.find_first_not_of(' '), line.size()));
            } else {
                print();
            }
        }
        print();
    }
}

} // namespace Cli
