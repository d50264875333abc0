#include "host/mainplugin/bridge.h"

#include <stdexcept>

namespace MainPlugin {

RequiredLibrary::RequiredLibrary(const std::string& path) : path_(path)
{
    if (!library_.load(path.c_str()))
        throw std::runtime_error(path + ": cannot load the library");
}

void* RequiredLibrary::require(const char* name) const
{
    void* address = library_.getProc(name);
    if (!address)
        throw std::runtime_error(path_ + ": the library does not export " + name);
    return address;
}

} // namespace MainPlugin
