/*
 * Runs a quoted command line through the shell, with both output streams redirected to scratch
 * files.
 */
#include "tests/support/process.h"

#include "tests/support/paths.h"
#include "tests/support/system.h"

namespace TestSupport {

ProcessResult runProcess(const std::vector<std::string>& words)
{
    const TempDir dir;
    std::string command;
    for (const std::string& word : words)
        command += '"' + word + "\" ";
    command += ">\"" + dir.file("out") + "\" 2>\"" + dir.file("err") + '"';

    // Braced initialisers run left to right, so the command ends before its files are read.
    ProcessResult result{runShellCommand(command), readFile(dir.file("out")), readFile(dir.file("err"))};
    std::erase(result.out, '\r');
    std::erase(result.err, '\r');
    return result;
}

} // namespace TestSupport
