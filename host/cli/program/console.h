#pragma once

// What differs between the two systems for a command-line program.

#include <filesystem>
#include <string>
#include <vector>

namespace Cli {

/// The arguments after the program's name, in UTF-8.
std::vector<std::string> commandLine(int argc, char** argv);

bool isStderrTerminal();
void setEnvironment(const char* name, const std::filesystem::path& value);

} // namespace Cli
