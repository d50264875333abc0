#include "tests/support/process.h"

#include "tests/support/paths.h"

#include <cstdlib>

namespace TestSupport {

ProcessResult runProcess(const std::vector<std::string>& words)
{
    const TempDir dir;
    std::string command;
    for (const std::string& word : words)
        command += '"' + word + "\" ";
    command += ">\"" + dir.file("out") + "\" 2>\"" + dir.file("err") + '"';

#ifdef _WIN32
    const int status = std::system(('"' + command + '"').c_str()); // The shell strips the outermost quotation marks.
#else
    const int ending = std::system(command.c_str());
    const int status = WIFEXITED(ending) ? WEXITSTATUS(ending) : -1;
#endif

    ProcessResult result{status, readFile(dir.file("out")), readFile(dir.file("err"))};
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
}

} // namespace TestSupport
