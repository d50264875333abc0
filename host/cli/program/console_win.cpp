#include "host/cli/program/console.h"

#include "host/cli/files.h"

#include <windows.h>

#include <shellapi.h>

namespace Cli {

// `argv` is in the system's code page, which cannot hold every file name.
std::vector<std::string> commandLine(int, char**)
{
    int count = 0;
    WCHAR** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toText(words[i]));
    LocalFree(words);
    return arguments;
}

bool isStderrTerminal()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

void setEnvironment(const char* name, const std::filesystem::path& value)
{
    _wputenv_s(toPath(name).c_str(), value.c_str());
}

} // namespace Cli
