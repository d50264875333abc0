/*
 * Sets or removes variables with setenv and unsetenv, and decodes the wait status of std::system
 * into an exit status.
 */
#include "tests/support/system.h"

#include <cstdlib>

namespace TestSupport {

void setVariable(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

int runShellCommand(const std::string& command)
{
    const int ending = std::system(command.c_str());
    return WIFEXITED(ending) ? WEXITSTATUS(ending) : -1;
}

} // namespace TestSupport
