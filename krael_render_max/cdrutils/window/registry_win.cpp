#include "cdrutils/window/registry.h"

#include <windows.h>

namespace CDRUtils {

uint32_t readRegistryDword(const char* keyPath, const char* valueName, uint32_t fallback)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueA(HKEY_LOCAL_MACHINE, keyPath, valueName, RRF_RT_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? value : fallback;
}

void writeRegistryDword(const char* keyPath, const char* valueName, uint32_t value)
{
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, keyPath, valueName, REG_DWORD, &value, sizeof value);
}

} // namespace CDRUtils
