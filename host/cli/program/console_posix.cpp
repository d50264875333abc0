/*
 * Provides the console functions through POSIX calls; arguments are passed on byte for byte.
 */
#include "host/cli/program/console.h"

#include <unistd.h>

namespace Cli {

std::vector<std::string> commandLine(int argc, char** argv)
{
    return {argv + 1, argv + argc};
}

bool isStderrTerminal()
{
    return isatty(STDERR_FILENO);
}

void setEnvironment(const char* name, const std::filesystem::path& value)
{
    // The 1 replaces a value that is already set.
    setenv(name, value.c_str(), 1);
}

} // namespace Cli
