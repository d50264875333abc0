// What the tests need that Windows and Linux do differently.
#pragma once

#include <string>

namespace TestSupport {

/// Sets an environment variable; a null `value` removes it.
void setVariable(const char* name, const char* value);

/// Returns the exit status; -1 when a signal ended the command.
int runShellCommand(const std::string& command);

} // namespace TestSupport
