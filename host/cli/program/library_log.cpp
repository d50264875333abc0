#include "host/cli/program/library_log.h"

#include "host/cli/files.h"
#include "host/cli/program/console.h"

#include <cstdio>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace Cli {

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
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive_)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream log(entry.path());
        bool inProblem = false;
        for (std::string line; std::getline(log, line);) {
            // A message's further lines have no tag. Neither have traces, which a lower-case word or a '#' begins.
            if (line.starts_with("[WARNING] ") || line.starts_with("[ERROR] "))
                inProblem = printed.insert(line).second;
            else if (line.empty() || !(std::isupper(uint8_t(line[0])) || line[0] == ' '))
                inProblem = false;
            if (inProblem)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
}

} // namespace Cli
