/*
 * Maps Windows' module calls onto the dynamic loader, with dlopen's handle serving as the module.
 * Names without a folder are first looked up among the loaded libraries by findLoaded, which
 * compares stems only, so a request for "Foo.dll" finds a loaded "foo.so". GetModuleHandleW
 * depends on the same lookup and never loads anything.
 */
#include "native_text.h"

#include <windows.h>

#include <dlfcn.h>
#include <filesystem>
#include <link.h>

namespace {

namespace fs = std::filesystem;

fs::path programPath()
{
    std::error_code ignored;
    // On failure the path is empty, not an exception.
    return fs::read_symlink("/proc/self/exe", ignored);
}

HMODULE load(const fs::path& path)
{
    // RTLD_NOW makes a library with unresolved functions fail here and not at a later call.
    return static_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

/// The file of the loaded library that is called `name`, whatever its folder, extension and case; empty without one.
std::string findLoaded(const fs::path& name)
{
    struct Query {
        std::string stem;
        std::string found;
    } query = {Win32::foldCase(name.stem()), {}};

    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void* data) -> int {
            Query& query = *static_cast<Query*>(data);
            if (Win32::foldCase(fs::path(library->dlpi_name).stem()) == query.stem)
                query.found = library->dlpi_name;
            // A nonzero answer ends the iteration, so the first match wins.
            return !query.found.empty();
        },
        &query);
    return query.found;
}

} // namespace

HMODULE LoadLibraryExW(const WCHAR* path, HANDLE, DWORD)
{
    fs::path file = Win32::nativePath(path);
    if (!file.has_parent_path()) {
        const std::string loaded = findLoaded(file);
        // Without a loaded match the library is expected beside the program, not in the loader's
        // search path.
        file = loaded.empty() ? programPath().parent_path() / file : fs::path(loaded);
    }
    const HMODULE module = load(file);
    // The name is tried as given, then with its extension replaced: "Foo.dll" becomes "Foo.so".
    return module ? module : load(file.replace_extension(".so"));
}

HMODULE LoadLibraryW(const WCHAR* path)
{
    return LoadLibraryExW(path, nullptr, 0);
}

BOOL FreeLibrary(HMODULE module)
{
    return module && dlclose(module) == 0;
}

HMODULE GetModuleHandleW(const WCHAR* name)
{
    const std::string file = name ? findLoaded(Win32::nativePath(name)) : std::string();
    if (name && file.empty())
        return nullptr;
    // A null name stands for the program itself. RTLD_NOLOAD finds only what is already loaded,
    // yet still counts a reference.
    void* module = dlopen(name ? file.c_str() : nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (module)
        dlclose(module); // The caller gets no reference.
    return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<FARPROC>(dlsym(module, name)) : nullptr;
}
