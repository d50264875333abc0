#include "cdrutils/cindra_folder.h"

#include <cstdlib>

namespace CDRUtils {

CdrString getCindraFolder()
{
    const char* drive = std::getenv("SystemDrive");
    CdrString folder = CdrString::formatted("%s\\CindraFX\\", drive ? drive : "C:");
    CreateDirectoryW(folder.wide(), nullptr);
    return folder;
}

} // namespace CDRUtils
