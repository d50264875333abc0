#pragma once

#include <cstdint>

namespace CDRUtils {

/// The DWORD stored under HKEY_LOCAL_MACHINE\keyPath, or `fallback` when it cannot be read. Windows only.
uint32_t readRegistryDword(const char* keyPath, const char* valueName, uint32_t fallback);

/// Creates the key when needed. Failures are ignored. Windows only.
void writeRegistryDword(const char* keyPath, const char* valueName, uint32_t value);

} // namespace CDRUtils
