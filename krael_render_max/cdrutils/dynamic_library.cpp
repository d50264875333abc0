#include "cdrutils/dynamic_library.h"

#include "cdrutils/string.h"
#include "kutils/list_tokenizer.h"
#include "kutils/utf8.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace CDRUtils {
namespace {

HMODULE loadModule(const char* path, DWORD flags)
{
    KUtils::Utf8String name(path);
    return name.wide() ? LoadLibraryExW(name.wide(), nullptr, flags) : nullptr;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

/// Whether a folder is named from a root. Any other is looked for from the current directory.
bool isAbsolute(const char* folder)
{
    const bool hasDrive = std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':';
    return isSeparator(folder[0]) || (hasDrive && isSeparator(folder[2]));
}

/// The system's safe search leaves out PATH along with the current directory, but installers rely on PATH.
HMODULE searchAndLoad(const char* fileName)
{
    HMODULE module = loadModule(fileName, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    KUtils::ListTokenizer folders;
    for (const char* folder = folders.start(std::getenv("PATH")); folder && !module; folder = folders.next()) {
        if (isAbsolute(folder))
            module = loadModule(CdrString::formatted("%s\\%s", folder, fileName).ptr(), 0);
    }
    return module;
}

} // namespace

bool DynamicLibrary::load(const char* utf8Path)
{
    if (module_ || !utf8Path || !*utf8Path)
        return false;
    module_ = std::strpbrk(utf8Path, "/\\") ? loadModule(utf8Path, 0) : searchAndLoad(utf8Path);
    return isLoaded();
}

void DynamicLibrary::unload()
{
    if (module_)
        FreeLibrary(static_cast<HMODULE>(std::exchange(module_, nullptr)));
}

void* DynamicLibrary::getProc(const char* name) const
{
    return module_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name)) : nullptr;
}

} // namespace CDRUtils
