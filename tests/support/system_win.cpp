#include "tests/support/system.h"

#include <cstdlib>

namespace TestSupport {

void setVariable(const char* name, const char* value)
{
    _putenv_s(name, value ? value : "");
}

int runShellCommand(const std::string& command)
{
    return std::system(('"' + command + '"').c_str()); // The shell strips the outermost quotation marks.
}

} // namespace TestSupport
